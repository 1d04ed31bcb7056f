#!/usr/bin/env python3
"""Writes the game's sound clips to assets/audio/ as small 16-bit mono WAV files.

Every clip is made here from sine waves, noise and envelopes, so the sounds are ours and can be
remade: change a recipe and run `python3 tools/make_sounds.py`. The random generator is seeded, so an
unchanged recipe gives the same bytes.
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 22050  # samples per second; the game resamples to its output rate
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "audio")


def envelope(i, n, attack=0.01, release=0.2):
    """Linear attack and release, as fractions of the clip, so no clip starts or ends with a click."""
    t = i / n
    if t < attack:
        return t / attack
    if t > 1.0 - release:
        return max(0.0, (1.0 - t) / release)
    return 1.0


def tone(seconds, freq, volume=0.5, attack=0.01, release=0.2, slide=0.0):
    n = int(seconds * RATE)
    out, phase = [], 0.0
    for i in range(n):
        f = freq * (1.0 + slide * i / n)
        phase += 2.0 * math.pi * f / RATE
        out.append(volume * envelope(i, n, attack, release) * math.sin(phase))
    return out


def noise(seconds, volume=0.5, decay=8.0, rng=None, smooth=0.0):
    """Noise falling off exponentially: shots, bangs. `smooth` low-passes it for a duller thud."""
    rng = rng or random.Random(1)
    n = int(seconds * RATE)
    out, last = [], 0.0
    for i in range(n):
        value = rng.uniform(-1.0, 1.0)
        last = smooth * last + (1.0 - smooth) * value
        out.append(volume * math.exp(-decay * i / n) * last * envelope(i, n, 0.002, 0.05))
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def then(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def burst(shot, count, gap):
    """A run of shots `gap` seconds apart."""
    out = []
    for _ in range(count):
        out.extend(shot)
        out.extend(silence(max(0.0, gap - len(shot) / RATE)))
    return out


def melody(notes, beat, volume=0.25):
    """Notes as semitones above A3 (None rests), each a beat long, with a soft fifth under it."""
    out = []
    for note in notes:
        if note is None:
            out.extend(silence(beat))
            continue
        f = 220.0 * 2.0 ** (note / 12.0)
        out.extend(mix(tone(beat, f, volume, 0.05, 0.3), tone(beat, f * 1.5, volume * 0.3, 0.05, 0.3)))
    return out


def speech(seconds, pitch, rng):
    """A murmur of syllables: what a line of dialogue sounds like until it is recorded."""
    out = []
    while len(out) < seconds * RATE:
        length = rng.uniform(0.08, 0.2)
        f = pitch * rng.uniform(0.85, 1.2)
        out.extend(mix(tone(length, f, 0.3, 0.2, 0.4, rng.uniform(-0.1, 0.1)),
                       tone(length, f * 2.0, 0.1, 0.2, 0.4)))
        out.extend(silence(rng.uniform(0.02, 0.08)))
    return out[: int(seconds * RATE)]


def clips():
    rng = random.Random(7)
    shot = mix(noise(0.25, 0.9, 12.0, rng), tone(0.12, 140.0, 0.5, 0.001, 0.8, -0.5))
    rifle = mix(noise(0.09, 0.8, 10.0, rng), tone(0.06, 180.0, 0.4, 0.001, 0.8, -0.5))
    smg = mix(noise(0.07, 0.6, 12.0, rng), tone(0.05, 220.0, 0.3, 0.001, 0.8, -0.5))
    bang = mix(noise(2.0, 0.9, 5.0, rng, 0.6), tone(1.5, 55.0, 0.6, 0.001, 0.9, -0.6))
    city = [  # a slow walk round A minor, looped as the city's theme
        0, None, 3, 5, 7, None, 5, 3, 0, None, -2, 0, 3, None, 2, -2,
    ]
    chase = [0, 0, 3, 0, 5, 0, 3, 0, 7, 7, 5, 3, 5, 3, 2, -2]
    return {
        "pistol_shot": shot[: int(0.4 * RATE)] + silence(max(0.0, 0.4 - len(shot) / RATE)),
        "ak47_fire": burst(rifle, 10, 0.1),
        "mp5_fire": burst(smg, 12, 0.083),
        "rpg_fire": then(noise(0.3, 0.7, 3.0, rng, 0.3), noise(0.7, 0.4, 2.0, rng, 0.8)),
        "empty_gun": tone(0.05, 1800.0, 0.3, 0.001, 0.9) + silence(0.25),
        "explosion": bang,
        "cash_register": then(tone(0.15, 1318.5, 0.4, 0.01, 0.6), tone(0.65, 1760.0, 0.4, 0.01, 0.8)),
        "phone_ring": burst(mix(tone(0.4, 440.0, 0.3), tone(0.4, 480.0, 0.3)), 2, 1.0),
        "bank_alarm": then(*[tone(0.5, 960.0 if k % 2 == 0 else 770.0, 0.35, 0.02, 0.05) for k in range(8)]),
        "police_arrest": then(*[tone(0.75, 700.0, 0.3, 0.1, 0.1, 0.4) for _ in range(4)]),
        "mission_complete": melody([0, 4, 7, 12, 12, None], 0.5, 0.3),
        "mission_failed": melody([7, 6, 5, 4], 0.5, 0.3),
        "mission_over": melody([5, 4, 3, 0], 0.5, 0.3),
        "player_death": then(tone(1.5, 300.0, 0.4, 0.01, 0.5, -0.6), silence(1.0)),
        "pedestrian_death1": then(tone(0.8, 520.0, 0.35, 0.02, 0.6, -0.4), silence(0.4)),
        "pedestrian_death2": then(tone(0.8, 440.0, 0.35, 0.02, 0.6, -0.5), silence(0.4)),
        "pedestrian_death3": then(tone(0.8, 380.0, 0.35, 0.02, 0.6, -0.3), silence(0.4)),
        "city_theme": melody(city, 0.5, 0.15),
        "chase_theme": melody(chase, 0.25, 0.18),
        "boss_call_1": speech(6.0, 110.0, rng),
        "boss_call_2": speech(8.0, 105.0, rng),
        "player_meets_contact": speech(3.0, 130.0, rng),
        "contact_hands_bag": speech(4.0, 120.0, rng),
        "date_hello": speech(3.0, 220.0, rng),
        "girlfriend_thanks": speech(2.5, 230.0, rng),
    }


def write(name, samples):
    # Headroom: layered recipes can sum past full scale, and a clipped clip sounds harsh.
    peak = max((abs(s) for s in samples), default=0.0)
    if peak > 0.9:
        samples = [s * 0.9 / peak for s in samples]
    path = os.path.join(OUT, name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))
    return path


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, samples in sorted(clips().items()):
        write(name, samples)
        print(f"{name}.wav  {len(samples) / RATE:.2f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())

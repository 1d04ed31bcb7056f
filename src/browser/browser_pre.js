// The profile's folder kept in the browser: IndexedDB holds it across visits, copied there after every
// write. A copy takes a few moments, and a page reloaded at once would lose it; so each write also
// leaves the file in localStorage, which is written before the call returns, numbered, and the newer of
// the two wins when the page comes back. (The profile folds its log after each write here, so the
// database file alone is the whole profile.)
var CMProfileKeeper = {
  folder: '/profile',
  file: '/profile/profile.db',
  numberFile: '/profile/generation',
  mirrorKey: 'citymissions.profile',
  mirrorLimit: 2 * 1024 * 1024,  // larger profiles rely on IndexedDB alone; localStorage holds little
  generation: 0,
  copying: false,
  again: false,

  readNumber: function() {
    try {
      return parseInt(FS.readFile(CMProfileKeeper.numberFile, { encoding: 'utf8' }), 10) || 0;
    } catch (e) {
      return 0;
    }
  },

  readMirror: function() {
    try {
      var mirror = JSON.parse(window.localStorage.getItem(CMProfileKeeper.mirrorKey) || 'null');
      if (!mirror || typeof mirror.generation !== 'number' || typeof mirror.file !== 'string') return null;
      var text = atob(mirror.file);
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      return { generation: mirror.generation, bytes: bytes };
    } catch (e) {
      return null;  // no storage, or not ours: the profile opens from IndexedDB's copy
    }
  },

  // After IndexedDB's copy is in the folder, before the game opens it.
  restore: function() {
    var stored = CMProfileKeeper.readNumber();
    var mirror = CMProfileKeeper.readMirror();
    if (mirror && mirror.generation > stored) {
      ['', '-wal', '-shm'].forEach(function(suffix) {
        try { FS.unlink(CMProfileKeeper.file + suffix); } catch (e) {}
      });
      FS.writeFile(CMProfileKeeper.file, mirror.bytes);
      FS.writeFile(CMProfileKeeper.numberFile, String(mirror.generation));
      stored = mirror.generation;
    }
    CMProfileKeeper.generation = stored;
  },

  // After each write that reached the file.
  committed: function() {
    var number = ++CMProfileKeeper.generation;
    try {
      FS.writeFile(CMProfileKeeper.numberFile, String(number));
      var bytes = FS.readFile(CMProfileKeeper.file);
      if (bytes.length <= CMProfileKeeper.mirrorLimit) {
        var text = '';
        for (var i = 0; i < bytes.length; i += 0x8000)
          text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        window.localStorage.setItem(CMProfileKeeper.mirrorKey, JSON.stringify({ generation: number, file: btoa(text) }));
      } else {
        window.localStorage.removeItem(CMProfileKeeper.mirrorKey);
      }
    } catch (e) {
      // Full or missing storage: IndexedDB's copy below still keeps the write.
      try { window.localStorage.removeItem(CMProfileKeeper.mirrorKey); } catch (ignored) {}
    }
    CMProfileKeeper.copy();
  },

  // One copy to IndexedDB at a time: writes that land while one runs are taken by one more after it.
  copy: function() {
    if (CMProfileKeeper.copying) {
      CMProfileKeeper.again = true;
      return;
    }
    CMProfileKeeper.copying = true;
    CMProfileKeeper.again = false;
    FS.syncfs(false, function(error) {
      CMProfileKeeper.copying = false;
      if (error) {
        err('profile: cannot keep the profile in the browser\'s storage: ' + error);
      } else {
        Module['profileCopies'] = (Module['profileCopies'] || 0) + 1;
      }
      if (CMProfileKeeper.again) CMProfileKeeper.copy();
    });
  },
};

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  FS.mkdir(CMProfileKeeper.folder);
  FS.mount(IDBFS, {}, CMProfileKeeper.folder);
  addRunDependency('profile');
  FS.syncfs(true, function(error) {
    if (error) err('profile: cannot read the saved profile from the browser\'s storage: ' + error);
    CMProfileKeeper.restore();
    removeRunDependency('profile');
  });
});

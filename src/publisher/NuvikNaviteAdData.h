// Native-ad records the host sends as JSON, mapped by field name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cm {

struct NuvikNaviteAdItem {
  std::string adId;  // echoed in every report on this ad
  std::string title;
  std::string desc;
  std::string source;  // the advertiser line
  std::string icon;    // icon picture URL
  std::vector<std::string> imgUrlList;
  std::vector<std::string> videoUrlList;
  std::vector<std::string> videoRatio;
  std::string logoUrl;
  std::string clickBtnTxt;        // caption of the action button
  std::int32_t creativeType = 0;  // picks the panel layout
  std::int32_t interactionType = 0;

  bool operator==(const NuvikNaviteAdItem&) const = default;
};

struct NuvikADConfig {
  bool closeBgBtn = false;         // a tap on the close area counts as a click on the ad
  bool isTest = false;             // draw the close area visibly
  bool isTextBtn = false;          // a tap on the text group counts as a click on the ad
  std::int32_t closeBtnWidth = 0;  // canvas units
  std::int32_t closeBtnHeight = 0;
  std::int32_t closePosX = 0;
  std::int32_t closePosY = 0;  // measured downwards

  bool operator==(const NuvikADConfig&) const = default;
};

struct NuvikIconAd {
  std::int32_t type = 0;            // 2: the small icon; anything else: the icon-sized native ad
  std::string horizontal;           // "left", "right", anything else centres
  std::string vertical;             // "top", "bottom", anything else centres
  std::int32_t horizontal_num = 0;  // offsets from the chosen edge
  std::int32_t vertical_num = 0;

  bool operator==(const NuvikIconAd&) const = default;
};

struct NuvikNaviteAdData {
  static constexpr std::int32_t codeAdPresent = 200;
  static constexpr std::size_t maxListItems = 64;  // list entries beyond this are ignored on reading

  std::vector<NuvikNaviteAdItem> adList;
  std::int32_t code = 0;
  NuvikADConfig config;
  NuvikIconAd icon;

  bool operator==(const NuvikNaviteAdData&) const = default;
};

struct NuvikNaviteAdParse {
  bool ok = false;
  NuvikNaviteAdData data;  // all defaults unless ok
  std::string problem;     // why nothing could be read; empty when ok
};

// The payload must be one JSON object, bounded in size and nesting; members missing or null keep their
// defaults, a member of the wrong type fails the whole read.
[[nodiscard]] NuvikNaviteAdParse ParseNuvikNaviteAdData(std::string_view payload);

// Compact JSON of the records, for the log.
[[nodiscard]] std::string ToJson(const NuvikNaviteAdData& data);
[[nodiscard]] std::string ToJson(const NuvikADConfig& config);

}  // namespace cm

// Field mapping and reading of the host's native-ad payload.
#include "publisher/NuvikNaviteAdData.h"

#include "platform/scene/json_reader.h"

#include <tuple>
#include <utility>

namespace cm {

template <>
struct JsonRecord<NuvikNaviteAdItem> {
  using R = NuvikNaviteAdItem;
  static constexpr auto fields = std::make_tuple(
      MapField("adId", &R::adId), MapField("title", &R::title), MapField("desc", &R::desc),
      MapField("source", &R::source), MapField("icon", &R::icon),
      MapField("imgUrlList", &R::imgUrlList, NuvikNaviteAdData::maxListItems),
      MapField("videoUrlList", &R::videoUrlList, NuvikNaviteAdData::maxListItems),
      MapField("videoRatio", &R::videoRatio, NuvikNaviteAdData::maxListItems),
      MapField("logoUrl", &R::logoUrl), MapField("clickBtnTxt", &R::clickBtnTxt),
      MapField("creativeType", &R::creativeType), MapField("interactionType", &R::interactionType));
};

template <>
struct JsonRecord<NuvikADConfig> {
  using R = NuvikADConfig;
  static constexpr auto fields =
      std::make_tuple(MapField("closeBgBtn", &R::closeBgBtn), MapField("isTest", &R::isTest),
                      MapField("isTextBtn", &R::isTextBtn), MapField("closeBtnWidth", &R::closeBtnWidth),
                      MapField("closeBtnHeight", &R::closeBtnHeight), MapField("closePosX", &R::closePosX),
                      MapField("closePosY", &R::closePosY));
};

template <>
struct JsonRecord<NuvikIconAd> {
  using R = NuvikIconAd;
  static constexpr auto fields = std::make_tuple(
      MapField("type", &R::type), MapField("horizontal", &R::horizontal), MapField("vertical", &R::vertical),
      MapField("horizontal_num", &R::horizontal_num), MapField("vertical_num", &R::vertical_num));
};

template <>
struct JsonRecord<NuvikNaviteAdData> {
  using R = NuvikNaviteAdData;
  static constexpr auto fields =
      std::make_tuple(MapField("adList", &R::adList, NuvikNaviteAdData::maxListItems),
                      MapField("code", &R::code), MapField("config", &R::config), MapField("icon", &R::icon));
};

namespace {

// A native-ad payload is a few kilobytes; this leaves ample room and keeps a runaway host in check.
constexpr JsonLimits payloadLimits{std::size_t{256} << 10, 16};

}  // namespace

NuvikNaviteAdParse ParseNuvikNaviteAdData(std::string_view payload) {
  NuvikNaviteAdParse out;
  auto parsed = ParseRecord<NuvikNaviteAdData>(payload, payloadLimits);
  if (!parsed) {
    out.problem = std::move(parsed.error);
    return out;
  }
  out.ok = true;
  out.data = std::move(*parsed.value);
  return out;
}

std::string ToJson(const NuvikNaviteAdData& data) { return DumpJson(WriteRecord(data)); }
std::string ToJson(const NuvikADConfig& config) { return DumpJson(WriteRecord(config)); }

}  // namespace cm

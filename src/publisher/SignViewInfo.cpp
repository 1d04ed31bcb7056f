// Sign-in cycle check, tile building and claims. The stored cycle is read as far as it is sound, so a
// damaged "SignInArr" costs at most the damaged days, never the panel.
#include "publisher/SignViewInfo.h"

#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "publisher/CanvasFit.h"
#include "publisher/SetSignIn.h"
#include "publisher/SignInItem.h"

namespace cm {

namespace chr = std::chrono;

namespace {

// Starting the panel loads the stored sign-in cycle, repairs or renews it, and then builds the
// tiles from the result. The day list and the current day's index are shared state: loading sets
// both, tile building reads them, and a claim marks its day in the list. Loading must therefore
// come before building, which indexes the list for a full cycle without checking its size. A click
// on an open tile leads to the claim, which updates the tile and the list, raises the claim event
// and writes the cycle back to the profile.
constexpr std::string_view profileKey = "SignInArr";

}  // namespace

void SignInData::DescribeRecord(FieldList<SignInData>& f) {
  f.field("Bg", &SignInData::Bg)
      .field("BgColor", &SignInData::BgColor)
      .field("NowBg", &SignInData::NowBg)
      .field("NowBgColor", &SignInData::NowBgColor)
      .field("TextBg", &SignInData::TextBg)
      .field("TigBg", &SignInData::TigBg)
      .field("ComBg", &SignInData::ComBg)
      .field("ComIcon", &SignInData::ComIcon);
}

// Only the scene-wired listeners are described as a field; handlers hold code and have to be added
// again at run time.
void SignAction::DescribeRecord(FieldList<SignAction>& f) { f.field("listeners", &SignAction::listeners); }

// Scene listeners run before code handlers. Listeners that no longer resolve are skipped, and so
// are empty handlers, because calling an empty std::function throws.
void SignAction::Invoke(int day, bool today) const {
  for (const auto& listener : listeners)
    if (SetSignIn* l = listener.get()) l->onShow(day, today);
  for (const auto& handler : handlers)
    if (handler) handler(day, today);
}

void SignViewInfo::Describe(TypeBuilder<SignViewInfo>& t) {
  t.field("GroupView", &SignViewInfo::GroupView)
      .field("MaskBg", &SignViewInfo::MaskBg)
      .field("ViewBg", &SignViewInfo::ViewBg)
      .field("Title", &SignViewInfo::Title)
      .field("CloseBtn", &SignViewInfo::CloseBtn)
      .field("SignInMain", &SignViewInfo::SignInMain)
      .field("TopSixGroup", &SignViewInfo::TopSixGroup)
      .field("FinalGroup", &SignViewInfo::FinalGroup)
      .field("TopSixItem", &SignViewInfo::TopSixItem)
      .field("FinalItem", &SignViewInfo::FinalItem)
      .field("customList", &SignViewInfo::customList)
      .field("m_Action", &SignViewInfo::m_Action)
      .operation("Show", &SignViewInfo::Show)
      .operation("Hide", &SignViewInfo::Hide);
}

void SignViewInfo::start() {
  if (CanvasScaler* scaler = object().getComponentInParent<CanvasScaler>())
    FitCanvasToScreen(*scaler, engine().screenSize);
  localSignInit();
  Init();
}

void SignViewInfo::Show() {
  PanelZoomIn();
  MaskBgTweenr(true);
}

void SignViewInfo::Hide() {
  PanelZoomOut();
  MaskBgTweenr(false);
}

std::vector<SignInItem*> SignViewInfo::tiles() const {
  std::vector<SignInItem*> out;
  for (const auto& tile : tiles_) out.push_back(tile.get());
  return out;
}

// A date that cannot be read counts as not today, so a damaged later record neither highlights its
// tile nor keeps a finished cycle alive.
bool SignViewInfo::isToday(const std::string& dateVal) const {
  const chr::year_month_day today = engine().device().clock.today();
  Log::Write(FormatIsoDate(today));
  const auto date = ParseLenientDate(dateVal);
  return date && *date == today;
}

void SignViewInfo::save() {
  const std::string text = WriteSignInArr(signDateList_);
  ProfileStore::WriteString(profileKey, text);
  Log::Write("保存成功？" + text);
}

void SignViewInfo::localSignInit() {
  // Two passes at most: a finished cycle is emptied once, and an empty one is always rebuilt.
  for (int pass = 0; pass < 2; ++pass) {
    const SignInCycleRead read = ReadSignInArr(ProfileStore::ReadString(profileKey));
    if (!read.problem.empty()) Log::Write("SignInArr read as far as it is sound: " + read.problem);
    signDateList_ = read.days;
    const chr::local_seconds now = engine().device().clock.now();
    // Cut to midnight, so that stepping by whole days gives calendar dates; the conversion to
    // year, month and day carries over month ends.
    const chr::local_days today = chr::floor<chr::days>(now);
    if (signDateList_.empty()) {
      for (int k = 0; k < static_cast<int>(signInDays); ++k) {
        signDateList_.push_back({FormatIsoDate(chr::year_month_day(today + chr::days(k))), false});
        if (k > 0) Log::Write(signDateList_.back().dateVal);
      }
      save();
      signNum_ = 0;
      return;
    }
    // A short cycle goes on from its first day, so its days stay claimable and it can end.
    const chr::local_days first(*ParseIsoDate(signDateList_.front().dateVal));
    // With three sound records, k runs from 3 to 6 and adds the first date plus 3 to 6 days, all
    // unclaimed.
    for (auto k = static_cast<int>(signDateList_.size()); k < static_cast<int>(signInDays); ++k)
      signDateList_.push_back({FormatIsoDate(chr::year_month_day(first + chr::days(k))), false});
    std::size_t claimed = 0;
    for (const auto& day : signDateList_) claimed += day.sign ? 1 : 0;
    // A fully claimed cycle stays while its last day is still today, so claiming day 7 does not
    // open a new cycle the same day. Once that day is over, the emptied list is saved and the next
    // pass reads it back and starts from today.
    if (claimed == signInDays && !isToday(signDateList_.back().dateVal)) {
      signDateList_.clear();
      save();
      continue;
    }
    // For a cycle that began two days ago this is 2: tiles 0 and 1 can be made up, tile 2 is
    // today's and tiles 3 to 6 stay closed. It can exceed 6 when days are left unclaimed, and then
    // every unclaimed tile is open.
    signNum_ = CycleDayOf(chr::year_month_day(first), now);
    return;
  }
}

void SignViewInfo::Init() {
  // The base call needs its qualifier, since this class's own Init hides it.
  UIManagerNuvik::Init(GroupView.get(), MaskBg.get());
  tiles_.clear();
  for (int i = 0; i < static_cast<int>(signInDays); ++i) {
    const bool last = i == static_cast<int>(signInDays) - 1;
    SceneObject* made =
        engine().instantiate(last ? FinalItem : TopSixItem, last ? FinalGroup.get() : TopSixGroup.get());
    SignInItem* tile = made ? made->getComponent<SignInItem>() : nullptr;
    // Stored even when null, so that a position in tiles_ always matches its day.
    tiles_.emplace_back(tile);
    if (!tile) {
      Log::Write(object().path() + ": SignViewInfo has no tile template with a SignInItem for day " +
                 std::to_string(i + 1));
      continue;
    }
    // Each copy is named for its day, so a tile can be found by path.
    made->setName(made->name() + std::to_string(i + 1));
    made->setPosition(glm::vec3(0.0f));
    made->setLocalScale(glm::vec3(1.0f));
    tile->setIndex(i + 1);
    // customList may be shorter than the cycle; tiles past its end keep the template's look.
    if (static_cast<std::size_t>(i) < customList.size()) {
      const SignInData& style = customList[static_cast<std::size_t>(i)];
      tile->setBg(style.Bg.empty() ? tile->Bg() : style.Bg);
      tile->setBgColor(style.BgColor == glm::vec4(0.0f) ? tile->BgColor() : style.BgColor);
    }
    const SignInDate& day = signDateList_[static_cast<std::size_t>(i)];
    tile->setIsSignIn(day.sign);
    tile->setIsClick(false);
    tile->setIsRepair(false);
    // Future days stop here: they stay unclickable and get no click handler.
    if (i > signNum_) continue;
    Log::Write("当前编号：" + std::to_string(i));
    tile->setIsNow(isToday(day.dateVal));
    if (!day.sign) {
      tile->setIsClick(true);
      Log::Write(made->path() + "??????");
      if (Button* button = tile->button()) {
        // The handler captures Refs and resolves them on each click, so it does nothing once the
        // panel is gone.
        Ref<SignViewInfo> self(this);
        Ref<SignInItem> handle(tile);
        button->addListener([self, handle] {
          if (SignViewInfo* panel = self.get()) panel->claim(handle);
        });
      }
    }
  }
}

void SignViewInfo::claim(Ref<SignInItem> handle) {
  SignInItem* tile = handle.get();
  Log::Write("点击了？？？？？");
  // A button's handlers run on any click, pressable or not; a claimed tile must not pay twice.
  if (!tile || !tile->isClick()) return;
  tile->setIsSignIn(true);
  // Cleared before the event goes out, so a repeated click, even one raised by a listener, is
  // stopped by the check above.
  tile->setIsClick(false);
  // Tile numbers start at 1 and list positions at 0. A tile number of 0 would wrap to a huge
  // unsigned value, which the bounds check turns away.
  const auto day = static_cast<std::size_t>(tile->index() - 1);
  if (day >= signDateList_.size()) return;
  signDateList_[day].sign = true;
  Log::Write(signDateList_[day].dateVal);
  m_Action.Invoke(tile->index(), tile->isNow());
  save();
}

}  // namespace cm

/*
 * Turns an event and an action into their table texts, records both with the parameters through
 * UtilsLog, then prints a console line if the console is on. The enum values index the two arrays,
 * so each array must keep the order of its enum.
 */
#include "Core/FeatureLog.h"

#include <QDebug>

#include <array>

#include "Core/DebugLog.h"
#include "Core/UtilsLog.h"

namespace {
// Entry i is the text of the enumerator with value i, so a new event goes at the same place in
// both. Text and name can differ: template_ gives "template", a reserved word in C++.
constexpr std::array<const char*, kFeatureEventCount> kEventTexts = {
    "homepage", "homepage_settings", "homepage_category", "template", "template_selectsize",
    "template_selectphoto", "selectphoto", "api_swapface", "done", "done_photo_save", "done_photo_share",
    "chatbot", "chatbot_close", "settings", "settings_gender", "settings_occupation", "tab_customize",
    "customize_trynow", "customize_addtarget", "customize_addface", "customize_swapface", "customize_back",
    "settings_history", "history_save", "history_delete", "history_swapagain", "history_customize",
    "template_tofav", "template_cancelfav", "customize", "home_btn_babygen", "home_btn_customswap",
    "babygeb_page", "babygeb_btn_momphoto", "babygeb_btn_dadpohoto", "babygeb_btn_suprise", "babygeb_btn_boy",
    "babygeb_btn_girl", "babygeb_btn_gogenertor", "babydone_btn_share", "babydone_btn_download",
    "aivorlix_page", "aivorlix_tool_list", "agechanger_page", "agechanger_btn_generator", "user_info_page",
    "user_info_continue", "done_btn_photorate",
};
constexpr std::array<const char*, kFeatureActionCount> kActionTexts = {
    "show", "click", "upload", "success", "request", "receive", "input", "view",
};
// Adding an enumerator without raising the count stops the build here. A text left out of the
// array would still compile, with a null last entry, so check the texts as well.
static_assert(int(FeatureEvent::done_btn_photorate) == kFeatureEventCount - 1);
static_assert(int(FeatureAction::view) == kFeatureActionCount - 1);
}  // namespace

QString featureEventText(FeatureEvent event) {
  const int i = int(event);
  return i >= 0 && i < kFeatureEventCount ? QString::fromLatin1(kEventTexts[i]) : QString();
}

QString featureActionText(FeatureAction action) {
  const int i = int(action);
  return i >= 0 && i < kFeatureActionCount ? QString::fromLatin1(kActionTexts[i]) : QString();
}

void FeatureLog::log(FeatureEvent event, FeatureAction action, const QVariantMap& params) {
  const QString key1 = featureEventText(event);
  const QString key2 = featureActionText(action);
  UtilsLog::log(key1, key2, params);
  // The event is already recorded by now; this saves only the formatting of the map.
  if (!debugConsoleIsOn()) return;
  QString line;
  QDebug(&line).noquote().nospace() << "[FeatureLog] key1: " << key1 << " key2: " << key2 << " content: " << params
                                    << " ";
  debugPrint(line);
}

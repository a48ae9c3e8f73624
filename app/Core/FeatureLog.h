#pragma once
// Feature events: screens name an event and an action from two fixed tables, and
// FeatureLog turns them into the two keys of the event log. The texts are what the
// analytics side already counts, spelling included.

#include <QString>
#include <QVariantMap>

enum class FeatureEvent {
  homepage, homepage_settings, homepage_category, template_, template_selectsize, template_selectphoto,
  selectphoto, api_swapface, done, done_photo_save, done_photo_share, chatbot, chatbot_close, settings,
  settings_gender, settings_occupation, tab_customize, customize_trynow, customize_addtarget, customize_addface,
  customize_swapface, customize_back, settings_history, history_save, history_delete, history_swapagain,
  history_customize, template_tofav, template_cancelfav, customize, home_btn_babygen, home_btn_customswap,
  babygeb_page, babygeb_btn_momphoto, babygeb_btn_dadpohoto, babygeb_btn_suprise, babygeb_btn_boy,
  babygeb_btn_girl, babygeb_btn_gogenertor, babydone_btn_share, babydone_btn_download, aivorlix_page,
  aivorlix_tool_list, agechanger_page, agechanger_btn_generator, user_info_page, user_info_continue,
  done_btn_photorate,
};
inline constexpr int kFeatureEventCount = 48;

enum class FeatureAction { show, click, upload, success, request, receive, input, view };
inline constexpr int kFeatureActionCount = 8;

// The first key of an event (its text); empty for a value outside the table.
QString featureEventText(FeatureEvent event);
// The second key of an action; empty for a value outside the table.
QString featureActionText(FeatureAction action);

namespace FeatureLog {
// Logs key1 = the event's text, key2 = the action's text, with `params` as content, and
// writes one console line. Any thread.
void log(FeatureEvent event, FeatureAction action, const QVariantMap& params = {});
}  // namespace FeatureLog

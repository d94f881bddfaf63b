#include "ZonePicker.h"

#include "HtmlText.h"
#include "ViewZone.h"
#include "ZoneNames.h"

namespace stats {

std::string ZonePicker(const DashboardView& view) {
  const std::string& chosen = view.timeZone;
  // Without a tz the page is in the server's zone, which the filter holds.
  // data-zone names the page's zone for dashboard.js, which the selected option may not (the
  // server's default).
  std::string html = "<label>Time zone <select name=\"tz\" id=\"time-zone\" data-zone=\"" +
                     Html(ZoneLabel(view.filter)) + "\"><option value=\"\"";
  html += chosen.empty() ? " selected>" + Html(ZoneLabel(view.filter)) + " (server default)"
                         : std::string(">Server default");
  html += "</option>";
  if (!chosen.empty() && !IsListedZone(chosen)) {
    html += "<option selected>" + Html(chosen) + "</option>";
  }
  // The names are the options' text and values at once, which keeps the list's 490-odd entries
  // to some 16 KB.
  std::string region;
  for (const std::string& name : ZoneNames()) {
    const std::string::size_type slash = name.find('/');
    const std::string group = slash == std::string::npos ? std::string() : name.substr(0, slash);
    if (group != region) {
      if (!region.empty()) html += "</optgroup>";
      if (!group.empty()) html += "<optgroup label=\"" + Html(group) + "\">";
      region = group;
    }
    html +=
        std::string(name == chosen ? "<option selected>" : "<option>") + Html(name) + "</option>";
  }
  if (!region.empty()) html += "</optgroup>";
  return html + "</select></label>";
}

}  // namespace stats

#pragma once

#include <string>

namespace stats {

// The page's style sheet and its few lines of script, served as files of their own so that the
// page can forbid inline script. Their texts are assets/dashboard.css and assets/dashboard.js,
// embedded at build time (cmake/EmbedFiles.cmake).
const std::string& DashboardStyle();
const std::string& DashboardScript();

}  // namespace stats

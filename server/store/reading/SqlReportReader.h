#pragma once

#include <memory>

#include "ReportReader.h"
#include "SqlSession.h"

namespace stats {

// The reader on either backend: the same SQL through the session of one.
std::unique_ptr<ReportReader> MakeSqlReportReader(std::unique_ptr<SqlSession> session);

}  // namespace stats

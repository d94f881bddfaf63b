/*
 * Makes up a repeatable stream of uninstall reports from a seed, in order of time. The constructor
 * prepares the weighted choices and splits the total over the days; StartDay draws and sorts one
 * day's times; Next hands out batches, moving from day to day; Make fills in a single report. The
 * draws share one generator, so adding, removing or reordering one changes the reports that
 * follow. The late rise in one reason has a generator of its own to avoid just that.
 */
#include "DemoReports.h"

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Reason.h"
#include "UtcDay.h"
#include "VersionSplit.h"

namespace stats {

namespace {

constexpr std::int64_t MsPerDay = 86400000;

// Weights are relative, since std::discrete_distribution divides them by their sum; they need not
// add up to 100.
struct Weighted {
  const char* text;
  double weight;
};

// Reasons as people answer: instability and missing functions lead, a few type their own.
// The last entry stands for a text that is none of the seven (an old or altered program).
constexpr Weighted Reasons[] = {
    {"Unstable", 24},        {"Lacks some functions", 19},
    {"Resource hungry", 15}, {"Unfriendly interface", 9},
    {"Too expensive", 14},   {"Upgrade version", 8},
    {"Other", 10},           {"Deinstall", 1},
};

// The names the program's OsVersion gives, weighted as a late-2000s user base.
constexpr Weighted Systems[] = {
    {"Windows XP", 46},   {"Windows 2000", 14},  {"Windows 98SE", 10},    {"Windows 98", 7},
    {"Windows ME", 8},    {"Windows NT4", 5},    {"Windows 95 OSR 2", 3}, {"Windows 95", 2},
    {"Windows NT351", 1}, {"Windows NT35", 0.5}, {"Windows NT31", 0.5},   {"Unknown", 3},
};

struct TypedSample {
  const char* codePage;
  const char* text;  // UTF-8
  double weight;
};

// These weights add up to 49, so the first text comes up in 8 of 49 typed answers, about 16 %. The
// empty text stands for someone who chose "Other" and typed nothing.
constexpr TypedSample TypedTexts[] = {
    {"windows-1252", "too slow on my old PC", 8},
    {"windows-1252", "I only needed it once", 6},
    {"windows-1252", "crashes when printing", 5},
    {"windows-1252", "found a free alternative", 5},
    {"windows-1252", "", 4},
    {"windows-1252", "trop cher pour moi, désolé", 3},
    {"windows-1252", "Zu langsam, die Größe ist zu viel", 3},
    {"windows-1252", "no me gustó el diseño", 2},
    {"windows-1252", "the trial expired", 4},
    {"windows-1251", "Слишком медленно работает", 4},
    {"windows-1251", "Не нашёл нужной функции", 3},
    {"windows-1251", "дорого", 2},
};

// The order counts: earlier names are drawn more often, and the first is the one whose reports get
// the rise in Make.
const std::vector<std::string> ProductNames = {
    "PhotoTidy", "AudioCutter", "NoteKeeper", "ZipMaster",  "ClipSaver",
    "FontView",  "TaskTimer",   "DiskScout",  "MailSorter", "PixelPaint",
};

// Converts a sample to the bytes of its code page and throws when the code page is unknown or
// lacks one of the characters.
std::string Encode(const std::string& utf8, const char* codePage) {
  iconv_t handle = iconv_open(codePage, "UTF-8");
  if (handle == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("iconv does not know ") + codePage);
  }
  // Ample for the single-byte code pages used here, whose output is no longer than the UTF-8
  // input.
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());  // iconv never writes through its input
  std::size_t inLeft = utf8.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t result = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
  // Closed before the result is looked at, so that the throw below does not leak the handle.
  iconv_close(handle);
  if (result == static_cast<std::size_t>(-1)) {
    throw std::runtime_error(std::string("a sample text does not fit ") + codePage);
  }
  // iconv lowers outLeft by what it wrote, so the difference is the length of the text; the rest
  // is unused padding.
  out.resize(out.size() - outLeft);
  return out;
}

// Taking the array by reference lets N be deduced, so a table can gain a row without a count to
// update. A drawn number is the row's index.
template <std::size_t N>
std::discrete_distribution<int> Distribution(const Weighted (&table)[N]) {
  std::vector<double> weights;
  for (const Weighted& entry : table) weights.push_back(entry.weight);
  return std::discrete_distribution<int>(weights.begin(), weights.end());
}

}  // namespace

const std::vector<std::string>& DemoProductNames() { return ProductNames; }

DemoReports::DemoReports(const DemoSettings& settings)
    : settings_(settings), random_(settings.seed), rise_(settings.seed + 1) {
  // The product number indexes ProductNames, so more products than names would read past its end.
  if (settings_.products < 1 || settings_.products > static_cast<int>(ProductNames.size())) {
    throw std::invalid_argument("products must be 1 to " + std::to_string(ProductNames.size()));
  }
  if (settings_.days < 1) throw std::invalid_argument("days must be 1 or more");
  std::vector<double> productWeights;
  // Weights of 1, 1/2, 1/3 and so on: with three products, the shares are about 55, 27 and 18 %.
  for (int i = 0; i < settings_.products; ++i) productWeights.push_back(1.0 / (i + 1));
  product_ = std::discrete_distribution<int>(productWeights.begin(), productWeights.end());
  reason_ = Distribution(Reasons);
  os_ = Distribution(Systems);
  std::vector<double> typedWeights;
  for (const TypedSample& sample : TypedTexts) {
    typedWeights.push_back(sample.weight);
    // Encoded once here instead of per report. Both vectors follow the order of TypedTexts, so one
    // drawn index fits the text, its weight and its bytes.
    typedRaw_.push_back(Encode(sample.text, sample.codePage));
  }
  typed_ = std::discrete_distribution<int>(typedWeights.begin(), typedWeights.end());

  // Each day's share: weekdays full, Saturday 60 %, Sunday 45 %, growing by half over the
  // period. The shares are rounded down and the rest goes to the last days, so the total is
  // exactly the number asked for.
  const std::int64_t firstDay = settings_.lastDay - settings_.days + 1;
  std::vector<double> weights;
  double sum = 0;
  for (int i = 0; i < settings_.days; ++i) {
    // 1970-01-01 was a Thursday: (day + 3) % 7 is 0 on Mondays.
    const std::int64_t weekday = ((firstDay + i + 3) % 7 + 7) % 7;
    // Monday is 0, so 5 is Saturday and 6 Sunday; day 20000, a Friday, gives 4. The second modulo
    // keeps days before 1970 in the range 0 to 6.
    const double week = weekday == 5 ? 0.6 : weekday == 6 ? 0.45 : 1.0;
    // Rises evenly from 1.0 on the first day to 1.5 on the last. The max avoids dividing by zero
    // when there is a single day.
    const double growth = 1.0 + 0.5 * i / std::max(1, settings_.days - 1);
    weights.push_back(week * growth);
    sum += weights.back();
  }
  std::int64_t assigned = 0;
  for (double weight : weights) {
    perDay_.push_back(static_cast<std::int64_t>(
        std::floor(static_cast<double>(settings_.reports) * weight / sum)));
    assigned += perDay_.back();
  }
  // Ten reports over three weekdays have weights 1, 1.25 and 1.5, which round down to 2, 3 and 4;
  // the one left over goes to the last day, making 5. Further ones would go to the days before it
  // in turn.
  for (std::int64_t i = 0; assigned < settings_.reports; ++i, ++assigned) {
    ++perDay_[perDay_.size() - 1 - static_cast<std::size_t>(i % settings_.days)];
  }
  // Must come last, as it reads perDay_.
  StartDay();
}

// Draws all the times of the current day at once, before any of its reports is made. Past the last
// day it leaves the list empty, and Next stops on the day index.
void DemoReports::StartDay() {
  dayTimes_.clear();
  nextTime_ = 0;
  if (dayIndex_ >= settings_.days) return;
  const std::int64_t day = settings_.lastDay - settings_.days + 1 + dayIndex_;
  std::int64_t end = MsPerDay - 1;
  // Keeps reports from lying after latestMs. If that is noon of the last day, end is 43200000
  // there, while earlier days clamp to their full length. A day that begins after latestMs gets 0,
  // so its reports all fall on its midnight.
  if (settings_.latestMs)
    end = std::clamp<std::int64_t>(*settings_.latestMs - day * MsPerDay, 0, end);
  std::uniform_int_distribution<std::int64_t> time(0, end);
  dayTimes_.resize(static_cast<std::size_t>(perDay_[static_cast<std::size_t>(dayIndex_)]));
  for (std::int64_t& at : dayTimes_) at = day * MsPerDay + time(random_);
  // Sorting within the day is enough to put the whole stream in order, because the days are taken
  // in ascending order.
  std::sort(dayTimes_.begin(), dayTimes_.end());
}

// Appends up to max reports without clearing the batch, so a caller that reuses it must empty it
// first. False means that nothing was added, either because the days are used up or because max is
// 0.
bool DemoReports::Next(std::vector<IngestReport>& batch, std::size_t max) {
  std::size_t added = 0;
  while (added < max && dayIndex_ < settings_.days) {
    // Also passes over days with no reports: the list is empty at once, and the loop goes on to
    // the next day.
    if (nextTime_ == dayTimes_.size()) {
      ++dayIndex_;
      StartDay();
      continue;
    }
    batch.push_back(Make(dayTimes_[nextTime_++]));
    ++added;
  }
  return added > 0;
}

IngestReport DemoReports::Make(std::int64_t receivedAtMs) {
  IngestReport report;
  report.receivedAtMs = receivedAtMs;
  const auto product = static_cast<std::size_t>(product_(random_));
  // The version from the day and the time alone, so that the reports drawn from the seed stay
  // what they were before versions: releases 30 days apart, each product's on another day, and
  // a third of the users a release behind.
  const std::int64_t day = DayOfMs(receivedAtMs);
  // For product 0 on day 20000, 20000 / 30 is 666 and 666 % 50 is 16, giving version 2.6, or 2.5
  // when the time divides by 3. The max keeps release 0 from stepping back to -1. Versions run
  // from 1.0 to 5.9 and then start over.
  const std::int64_t release =
      std::max<std::int64_t>(0, (day + 7 * static_cast<std::int64_t>(product)) / 30 % 50 -
                                    (receivedAtMs % 3 == 0 ? 1 : 0));
  report.productRaw = ProductNames[product] + " " + std::to_string(1 + release / 10) + "." +
                      std::to_string(release % 10);
  if (settings_.splitVersions) {
    ProductVersion split = SplitProductVersion(report.productRaw);
    report.product = std::move(split.product);
    report.version = std::move(split.version);
  } else {
    report.product = report.productRaw;
  }
  report.os = report.osRaw = Systems[os_(random_)].text;
  const std::string reasonText = Reasons[reason_(random_)].text;
  report.reason = ReasonFromName(reasonText);
  if (report.reason == Reason::Other) {
    const int typed = typed_(random_);
    // The same typed answer is stored as UTF-8 in typedText and reasonText, and as code page bytes
    // in reasonRaw, the form in which an old program would send it.
    report.typedText = TypedTexts[typed].text;
    report.reasonText = "Other: " + *report.typedText;
    report.reasonRaw = "Other: " + typedRaw_[static_cast<std::size_t>(typed)];
  } else {
    report.reasonText = report.reasonRaw = reasonText;
  }
  const std::int64_t riseFirst = settings_.lastDay - settings_.riseDays + 1;
  // Only the first product is affected, in the last riseDays days. A riseDays of 0 turns it off
  // and keeps the division below from being reached.
  if (settings_.riseDays > 0 && day >= riseFirst && product == 0 &&
      report.reason != Reason::Unstable) {
    // Climbs in even steps to 0.4 on the last day: with riseDays 4, the chances are 0.1, 0.2, 0.3
    // and 0.4.
    const double chance =
        0.4 * static_cast<double>(day - riseFirst + 1) / static_cast<double>(settings_.riseDays);
    // Drawn from rise_ and not random_, so turning the rise on or off leaves times, products and
    // systems as they were for the same seed.
    if (std::uniform_real_distribution<double>(0, 1)(rise_) < chance) {
      report.reason = Reason::Unstable;
      // The report may have been an "Other" with typed text, which would contradict its new
      // reason.
      report.typedText.reset();
      report.reasonText = report.reasonRaw = ReasonName(Reason::Unstable);
    }
  }
  return report;
}

}  // namespace stats

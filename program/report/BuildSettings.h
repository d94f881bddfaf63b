#pragma once

// The build-time settings. The program links exactly one settings library (see
// cmake/BuildSettings.cmake), which defines both.

// Host of the statistics server, optionally followed by ":port".
extern const char StatsHost[];

// Address of the feedback mailbox used by the mail fallback.
extern const char FeedbackMailbox[];

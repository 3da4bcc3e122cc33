// Internal to the toolkit: appending one warning line to the shared log.
#pragma once

namespace toolkit_detail {

// Path of the log that receives every toolkit warning.
constexpr const char *kWarningLog = "wrap/AFScomputation.log";

// Opens the shared log for appending through `logfile`, writes the line
// (format with at most one %s argument), closes it again. Writes nothing
// when the log cannot be opened.
void appendWarning(const char *format, const char *arg = nullptr);

}  // namespace toolkit_detail

#pragma once

// Runs this program once more under valgrind's callgrind and reads the total
// instruction count it reports.

#include <optional>
#include <string>
#include <vector>

/** Instructions executed by `program args...` under callgrind; nothing when
 *  valgrind is missing or the run failed. */
std::optional<unsigned long long> CallgrindInstructions(const std::string& program,
                                                        const std::vector<std::string>& args);

/** Path of the running program. */
std::string SelfPath();

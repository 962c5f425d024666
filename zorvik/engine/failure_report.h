// Reports failures of engine commands on standard error, each distinct text once (the program
// keeps no other log, and a failing animation would otherwise repeat its text every frame).
#pragma once

#include <iosfwd>
#include <set>
#include <string>

namespace zorvik {

class CFailureReport {
public:
    explicit CFailureReport(std::ostream& out);
    // Writes "zorvik: <text>" unless this text was reported before.
    void Report(const std::string& text);

private:
    std::ostream& m_out;
    std::set<std::string> m_reported;
};

}  // namespace zorvik

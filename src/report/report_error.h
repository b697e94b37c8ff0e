#pragma once

#include <stdexcept>

namespace report {

// A failure that ends a report: a file that cannot be read or written. what() is one line for the
// user, naming the file.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace report

// Parameterised tests take records whose `name` says which case they are. case_name names each
// instance after it (any character but a letter or a digit becomes '_'); a test file that says
// `using case_printing::PrintTo;` in its namespace has a failure show the name where it would
// show the record's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& test)
{
    std::string name = test.param.name;
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

namespace case_printing {

template <class Case>
concept NamedCase = requires(const Case& c)
{
    c.name;
};

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

}  // namespace case_printing

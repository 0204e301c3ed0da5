// Names each case of a parameterised test after its `label` field.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <class Case>
std::string case_label(const testing::TestParamInfo<Case>& test)
{
    return test.param.label;
}

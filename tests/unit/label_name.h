#pragma once

#include <gtest/gtest.h>

#include <string>

// Names each instance of a parameterised test after its row's label.
struct LabelName {
    template<typename Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const
    {
        return row.param.label;
    }
};

// Names the rows of a parameterised test after their description, so that each row reports on
// its own under a name that says what it shows: the row "Edit on a subtotal rule" runs as
// .../Edit_on_a_subtotal_rule. Every row type that uses it has a `what`.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vornel::testing {

// The description with every run of characters other than letters and digits made one "_".
inline std::string rowName(std::string_view what)
{
    std::string name;
    for (char c : what)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

struct RowName {
    template <class Row> std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return rowName(info.param.what);
    }
};

} // namespace vornel::testing

#pragma once

// tarvin-send's --json output read back with a JSON parser of its own.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

using Json = nlohmann::json;

// Every line of `out` as an object; a line that is anything else (human text leaking in,
// a half-written object) fails the test. The first says the schema version.
inline std::vector<Json> JsonLinesOf(const std::string& out)
{
    std::vector<Json> objects;
    EXPECT_TRUE(out.empty() || out.back() == '\n') << out;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        Json object = Json::parse(line, nullptr, false);
        EXPECT_TRUE(object.is_object() && object.contains("type") && object["type"].is_string()) << line;
        objects.push_back(std::move(object));
    }
    if (!objects.empty()) {
        EXPECT_EQ(objects[0].value("schema", 0), 1) << objects[0];
    }
    return objects;
}

// The objects of one type, in order.
inline std::vector<Json> OfType(const std::vector<Json>& objects, const std::string& type)
{
    std::vector<Json> found;
    for (const Json& object : objects)
        if (object.value("type", "") == type)
            found.push_back(object);
    return found;
}

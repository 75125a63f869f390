#pragma once

// tarvin-send's --json output read back with a JSON parser of its own.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/option_table.h"
#include "cli/options.h"
#include "product_version.h"

using Json = nlohmann::json;

// Every line of `out` as an object; a line that is anything else (human text leaking in,
// a half-written object) fails the test. The first says the schema version and the
// program's.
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
        EXPECT_EQ(objects[0].value("version", ""), TARVIN_VERSION) << objects[0];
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

// Where a script's author reads the schema: the usage text, the manual, the README.
inline const std::vector<std::pair<std::string, std::string>>& SchemaDocuments()
{
    static const std::vector<std::pair<std::string, std::string>> documents = [] {
        std::vector<std::pair<std::string, std::string>> read = {{"--help", UsageText()}};
        for (const char* name : {"packaging/tarvin-send.1", "README.md"}) {
            std::ifstream file(std::string(TARVIN_SOURCE_DIR) + "/" + name);
            read.emplace_back(name, std::string(std::istreambuf_iterator<char>(file), {}));
        }
        return read;
    }();
    return documents;
}

// The object's type and each of its members, those of the objects in its lists too, are
// named in every document.
inline void ExpectDocumented(const Json& object)
{
    for (const auto& [document, text] : SchemaDocuments()) {
        if (object.contains("type")) {
            EXPECT_NE(text.find(object["type"].get<std::string>()), std::string::npos)
                << object["type"] << " in " << document;
        }
        for (const auto& [key, value] : object.items()) {
            // The manual writes "_" as it is, and "-" as "\-".
            EXPECT_NE(text.find(key), std::string::npos)
                << key << " of " << object.value("type", "") << " in " << document;
            if (value.is_array())
                for (const Json& element : value)
                    if (element.is_object())
                        ExpectDocumented(element);
        }
    }
}

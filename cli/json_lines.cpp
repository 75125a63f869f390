#include "cli/json_lines.h"

#include <cstdio>

#include "product_version.h"
#include "text/utf8.h"

std::string JsonString(const std::string& bytes)
{
    std::string json = "\"";
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const size_t length = DecodeUtf8(bytes, i).length;
        if (length == 0) {
            json += "\\ufffd";
            ++i;
            continue;
        }
        if (length > 1) {
            json.append(bytes, i, length);
            i += length;
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\b':
            json += "\\b";
            break;
        case '\f':
            json += "\\f";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                json += escape;
            } else
                json += char(c);
        }
    }
    return json + "\"";
}

JsonObject::JsonObject(const std::string& type)
{
    Text("type", type);
    type_end_ = members_.size();
}

JsonObject& JsonObject::Member(const std::string& key, const std::string& value)
{
    if (!members_.empty())
        members_ += ",";
    members_ += JsonString(key) + ":" + value;
    return *this;
}

JsonObject& JsonObject::Text(const std::string& key, const std::string& value)
{
    return Member(key, JsonString(value));
}

JsonObject& JsonObject::Number(const std::string& key, long long value)
{
    return Member(key, std::to_string(value));
}

JsonObject& JsonObject::Flag(const std::string& key, bool value)
{
    return Member(key, value ? "true" : "false");
}

JsonObject& JsonObject::Null(const std::string& key)
{
    return Member(key, "null");
}

JsonObject& JsonObject::Texts(const std::string& key, const std::vector<std::string>& values)
{
    std::string list;
    for (const std::string& value : values)
        list += (list.empty() ? "" : ",") + JsonString(value);
    return Member(key, "[" + list + "]");
}

JsonObject& JsonObject::Numbers(const std::string& key, const std::vector<long long>& values)
{
    std::string list;
    for (long long value : values)
        list += (list.empty() ? "" : ",") + std::to_string(value);
    return Member(key, "[" + list + "]");
}

JsonObject& JsonObject::Objects(const std::string& key, const std::vector<JsonObject>& values)
{
    std::string list;
    for (const JsonObject& value : values)
        list += (list.empty() ? "" : ",") + value.Serialized();
    return Member(key, "[" + list + "]");
}

void JsonLines::Write(JsonObject object)
{
    if (first_) {
        const std::string version =
            "\"schema\":" + std::to_string(kJsonSchemaVersion) + ",\"version\":" + JsonString(TARVIN_VERSION);
        if (object.type_end_ > 0)
            object.members_.insert(object.type_end_, "," + version);
        else
            object.members_ = version + (object.members_.empty() ? "" : ",") + object.members_;
        first_ = false;
    }
    out_ << object.Serialized() << "\n" << std::flush;
}

JsonObject JsonError(int status, const std::string& message)
{
    JsonObject error("error");
    error.Number("status", status).Text("message", message);
    return error;
}

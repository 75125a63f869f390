#pragma once

#include <ostream>
#include <string>
#include <vector>

// What --json writes: one object per line, for scripts. The schema is documented in the
// man page and the README; a change that breaks a reader raises kJsonSchemaVersion.

constexpr int kJsonSchemaVersion = 1;

// `bytes` as a JSON string, quotes included. Names from the system need not be UTF-8: each
// byte that does not belong to a well-formed UTF-8 sequence becomes U+FFFD, so the line
// stays valid JSON. Control characters, quotes and backslashes are escaped.
std::string JsonString(const std::string& bytes);

// One object, its members in the order added.
class JsonObject
{
public:
    JsonObject() = default;
    // An object that says what it is in its first member, "type".
    explicit JsonObject(const std::string& type);

    JsonObject& Text(const std::string& key, const std::string& value);
    JsonObject& Number(const std::string& key, long long value);
    JsonObject& Flag(const std::string& key, bool value);
    JsonObject& Null(const std::string& key);
    JsonObject& Texts(const std::string& key, const std::vector<std::string>& values);
    JsonObject& Numbers(const std::string& key, const std::vector<long long>& values);
    JsonObject& Objects(const std::string& key, const std::vector<JsonObject>& values);

    std::string Serialized() const { return "{" + members_ + "}"; }

private:
    friend class JsonLines;
    JsonObject& Member(const std::string& key, const std::string& value);
    std::string members_;
    size_t type_end_ = 0; // where "type" ends, for the schema version to follow it
};

// Writes objects to `out`, one a line, each flushed as it is written so that a reader sees
// a send's progress as it happens. The first line of a run says the schema version and the
// program's.
class JsonLines
{
public:
    explicit JsonLines(std::ostream& out) : out_(out) {}
    void Write(JsonObject object);
    bool Started() const { return !first_; }

private:
    std::ostream& out_;
    bool first_ = true;
};

// The object for an error that ended the run with `status`.
JsonObject JsonError(int status, const std::string& message);

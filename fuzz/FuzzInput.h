#pragma once

#include "tallomar/core/StrictJson.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>

// The fuzzer's bytes as a QByteArray that owns a copy.
inline QByteArray fuzzInput(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The bytes as one JSON value, the way replies and files are parsed; nothing when not JSON.
inline std::optional<tallomar::strict::Json> fuzzJson(const std::uint8_t* data, std::size_t size)
{
    try {
        return tallomar::strict::parse(fuzzInput(data, size));
    } catch (const tallomar::DecodeError&) {
        return std::nullopt;
    }
}

// A record read strictly; refusing the value is an answer, anything else is a finding.
template <typename Record> std::optional<Record> decodeRecord(const tallomar::strict::Json& json)
{
    try {
        return Record::fromJson(json);
    } catch (const tallomar::DecodeError&) {
        return std::nullopt;
    }
}

// A broken promise of the code under test: the fuzzer reports it as a crash with this input.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            __builtin_trap();                                                                                          \
    } while (false)

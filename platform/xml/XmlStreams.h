// Byte sinks and sources of the XML layer.
//
// The writer and the streaming reader talk to bytes through these two small
// interfaces, so that a storage stream, a file or a string can stand behind
// them without the XML layer depending on the storage layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orbica::xml {

// Where written XML goes. write() returns false when the bytes could not be
// stored; the writer then stops and reports an IoError.
class XmlByteSink {
public:
    virtual ~XmlByteSink() = default;
    virtual bool write(std::string_view bytes) = 0;
};

// Appends to a string owned by the caller.
class StringXmlSink final : public XmlByteSink {
public:
    explicit StringXmlSink(std::string& target) : m_target(target) {}
    bool write(std::string_view bytes) override
    {
        m_target.append(bytes);
        return true;
    }

private:
    std::string& m_target; // receives every byte written
};

// Hands each block to a function (an adapter for streams of other layers).
class FunctionXmlSink final : public XmlByteSink {
public:
    explicit FunctionXmlSink(std::function<bool(std::string_view)> function) : m_function(std::move(function)) {}
    bool write(std::string_view bytes) override { return m_function && m_function(bytes); }

private:
    std::function<bool(std::string_view)> m_function;
};

// Where read XML comes from. read() fills up to size bytes and returns the
// number read, 0 at the end, or a negative value on an I/O error.
class XmlByteSource {
public:
    virtual ~XmlByteSource() = default;
    virtual int64_t read(void* buffer, size_t size) = 0;
};

// Reads from bytes in memory that outlive the source.
class MemoryXmlSource final : public XmlByteSource {
public:
    explicit MemoryXmlSource(std::string_view bytes) : m_bytes(bytes) {}
    int64_t read(void* buffer, size_t size) override;

private:
    std::string_view m_bytes; // the input
    size_t m_position = 0;    // next byte to hand out, <= m_bytes.size()
};

// Reads through a function with the contract of XmlByteSource::read.
class FunctionXmlSource final : public XmlByteSource {
public:
    explicit FunctionXmlSource(std::function<int64_t(void*, size_t)> function) : m_function(std::move(function)) {}
    int64_t read(void* buffer, size_t size) override { return m_function ? m_function(buffer, size) : -1; }

private:
    std::function<int64_t(void*, size_t)> m_function;
};

} // namespace orbica::xml

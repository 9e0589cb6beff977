#pragma once

#include <exception>
#include <string>

// The root of the layer's errors. The message is kept exactly as given: the
// layer's fixed texts are shown to the user as they stand.
class Exception : public std::exception {
public:
    explicit Exception(std::string message)
        : m_message(std::move(message)) {}

    const char* what() const noexcept override { return m_message.c_str(); }
    const std::string& Message() const noexcept { return m_message; }

private:
    std::string m_message;
};

// A named resource that is not there.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// Bytes or a type that no graphic class can take.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

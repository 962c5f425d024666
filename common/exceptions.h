// The exception family through which every failure of the programs travels. Each exception
// carries a pointer to a static message text that is never copied or freed.
#pragma once

#include <cstdint>
#include <exception>

namespace zorvik {

class CAppException : public std::exception {
public:
    CAppException() noexcept : m_message("") {}
    explicit CAppException(const char* message) noexcept : m_message(message ? message : "") {}
    const char* what() const noexcept override { return m_message; }

private:
    const char* m_message;
};

// A system call failed and its error code matters (errno on this platform, or the Windows-style
// code the video driver reports).
class CGLE : public CAppException {
public:
    CGLE() noexcept = default;
    CGLE(const char* message, uint32_t errorCode)
    noexcept : CAppException(message), m_errorCode(errorCode) {}
    uint32_t ErrorCode() const noexcept { return m_errorCode; }

private:
    uint32_t m_errorCode = 0;
};

#define ZORVIK_DECLARE_EXCEPTION(Name)                                          \
    class Name : public CAppException {                                         \
    public:                                                                     \
        Name() noexcept = default;                                              \
        explicit Name(const char* message) noexcept : CAppException(message) {} \
    }

ZORVIK_DECLARE_EXCEPTION(COutOfMemory);
ZORVIK_DECLARE_EXCEPTION(CWin32);
ZORVIK_DECLARE_EXCEPTION(CUnInitialized);
ZORVIK_DECLARE_EXCEPTION(CBadParam);
ZORVIK_DECLARE_EXCEPTION(CPythonErr);
ZORVIK_DECLARE_EXCEPTION(CNoInfoError);
ZORVIK_DECLARE_EXCEPTION(CPermissionDeniedError);
ZORVIK_DECLARE_EXCEPTION(CBadVersionError);
ZORVIK_DECLARE_EXCEPTION(CMissingModulesError);
ZORVIK_DECLARE_EXCEPTION(CBadSignatureError);
ZORVIK_DECLARE_EXCEPTION(CDirectoryExistsError);
ZORVIK_DECLARE_EXCEPTION(CDownloadError);
ZORVIK_DECLARE_EXCEPTION(CDirectoryDoesNotExistError);

#undef ZORVIK_DECLARE_EXCEPTION

}  // namespace zorvik

/*
 * Turns the error code of a file, book or topic into a log line and a modal box: the three handle
 * reporters each reduce their object to a code and pass it to error, whose answer goes back to the
 * caller unchanged.
 */
#include "window/session/sessionerrors.h"

#include <string>

#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "window/system/controls/dialog.h"
#include "window/topics/topic.h"

uint32_t SessionBox(const char* title, const char* text, uint32_t flags) {
    TPtr<CMessageBox> box = new CMessageBox(title, text, flags);
    return uint32_t(box->Run());
}

bool CSessionReports::error(uint32_t code, const char* title, const char* text) {
    if (code == 0) return false;
    const std::string message = StrEmpty(text)
                                    ? "Error " + std::to_string(code) + " encountered"
                                    : std::string(text) + " (" + std::to_string(code) + ")";
    // The message goes in as an argument, so a percent sign in the caller's text is printed and
    // not read as a format.
    SysLog::Log('D', "%s", message.c_str());
    SessionBox(StrEmpty(title) ? "Tolvane" : title, message.c_str(), kSessionErrorBox);
    return true;
}

bool CSessionReports::fileError(TPtr<CFile> file, const char* title, const char* text) {
    return error(file ? file->Error() : errSessionNoFile, title, text);
}

bool CSessionReports::bookError(TPtr<CBook> book, const char* title, const char* text) {
    return error(book ? book->Error() : errSessionNoBook, title, text);
}

bool CSessionReports::topicError(CTopic* topic, const char* title, const char* text) {
    return error(topic ? topic->Error() : errSessionNoTopic, title, text);
}

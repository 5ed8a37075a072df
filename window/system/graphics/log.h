// CLog: a sink that formats log texts and event records for a concrete log, which says where
// the text goes (Write). The one made last is the process's current log until it goes.
// CSysLogLog: the concrete log of the event records, writing to the system log under level E.
#pragma once
#include <atomic>
#include <string>

class CEvent;

class CLog {
public:
    CLog();
    virtual ~CLog();
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // The current log, or null.
    static CLog* TheLog() { return theLog.load(std::memory_order_acquire); }

    // The whole formatted text, however long, goes to Write.
    virtual void Logf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Codes from 0x8000: "what=%x, rec=%x, snd=%x, arg=%ld, tim=%ld, key=%ld, mod=%ld, l=%d,
    // t=%d, w=%d, h=%d" with the code less 0x8000; smaller codes (raw window messages):
    // "wind=%x, rec=%x, arg=..." with the code first.
    virtual void Log(CEvent& event);
    virtual void Write(const char* text) = 0;

    // The record's text, as Log writes it.
    static std::string EventRecord(const CEvent& event);

private:
    static inline std::atomic<CLog*> theLog{nullptr};
};

class CSysLogLog : public CLog {
public:
    void Write(const char* text) override;
};

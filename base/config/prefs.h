// CPreferences: the process's settings, one XML document (document element "preferences")
// loaded from the preferences file at start-up and written back when the object goes, if the
// settings changed: the old file is kept as its backup ("kpf.bak") and the tree is saved under
// its name. Settings as they were loaded leave the file and its backup untouched, whatever
// route a change took (a setter, a recall list, the tree itself) and even when it was undone.
// A document whose load failed is never written back, so a damaged file stays for the user to
// mend; nor is one that the markup cannot carry.
//
// A setting is addressed by a path and a prefID (findTextNode): "comm" and "pause" address
// /preferences/comm/pause. Names that come from books, requests or scripts go into a path only
// through XPathLiteral (base/dom/xpath.h).
//
// Threads: the book server's sessions read the preferences at once while a user's change
// writes them. The getters share a read lock; the setters take the document's own lock
// (Enter/Leave) and then the write lock. A caller that needs several calls to see one state
// brackets them with Enter()/Leave(); code that changes the tree directly goes through
// WriteLock.
//
// CRecall: the remembered entries of one dialog, kept as attributes of the element
// /preferences/recall/<name>.
#pragma once
#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <string>

#include "base/core/list.h"
#include "base/dom/document.h"

class CRecord;

class CPreferences : public CDocument {
    TL_TYPE(Preferences, CDocument)
public:
    // The singleton: false when it exists already. GetInstance is null before CreateInstance
    // and after DeleteInstance; DeleteInstance lets the object go (and so saves it) once no
    // other handle holds it.
    static bool CreateInstance();
    static CPreferences* GetInstance();
    static void DeleteInstance();

    CPreferences();
    ~CPreferences() override;

    // Keeps the name, whatever the outcome, and loads the file. White space between elements
    // stays in the tree.
    bool Load(const char* fileName) override;
    std::string FileName() const { return fileName_; }
    // Counts the loads and changes (the setters and WriteLock): a reader that keeps a setting
    // reads it again when the count has moved.
    uint64_t Changes() const { return changes_.load(std::memory_order_acquire); }

    // The node that holds the value: an attribute, a text node, or the first text child of
    // the element the expression reaches; empty when there is none. With create, child and
    // attribute steps that find nothing are made (see CXPath::SelectSingleNode). An expression
    // of sizeString characters or more reaches nothing.
    TPtr<CNode> findTextNode(const char* path, const char* prefID, bool create);

    // True when the value was stored: the path reached an attribute, a text node or an
    // element with a text child. Missing elements on the way are made even when false.
    bool SetPreference(const char* path, const char* prefID, const char* text);
    bool SetPreference(const char* path, const char* prefID, int32_t number);
    bool SetPreference(const char* path, const char* prefID, TPtr<CRecord> record);

    // Each is false (empty buffer, 0, record untouched) when the setting has no value. A value
    // that does not fit the buffer is not found.
    bool GetPreference(const char* path, const char* prefID, char* buffer, int16_t size);
    // "true", "yes", "on" give 1, "false", "no", "off" 0 (any case), any other text its number.
    bool GetPreference(const char* path, const char* prefID, int32_t& number);
    bool GetPreference(const char* path, const char* prefID, TPtr<CRecord> record);
    // True for a text that begins with Y or T, or is ON (any case).
    bool GetBoolPref(const char* path, const char* prefID);
    int32_t GetIntPref(const char* path, const char* prefID);
    // The whole value; empty when absent.
    std::string GetStringPref(const char* path, const char* prefID);
    // An empty record when absent.
    TPtr<CRecord> GetRecPref(const char* path, const char* prefID);
    // The getters above for a caller that reads one setting alone: each holds Enter()/Leave()
    // around its read.
    std::string LockedStringPref(const char* path, const char* prefID);
    bool LockedBoolPref(const char* path, const char* prefID);
    int32_t LockedIntPref(const char* path, const char* prefID);

    // The prefID of a setting kept under the element of that kind whose "name" child holds the
    // name exactly, followed by "/" and the rest: NamedPrefID("book", "it's", "filename") is
    // book[name="it's"]/filename. Book names from addresses and scripts reach the settings only
    // this way, so no name can change what the expression selects.
    static std::string NamedPrefID(const char* element, const char* name, const char* rest);

    // Held while code other than the setters changes the tree.
    class WriteLock {
    public:
        explicit WriteLock(CPreferences& prefs);
        ~WriteLock();
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;

    private:
        CPreferences& prefs_;
    };

private:
    // The text of the setting, when it has one that fits size - 1 characters.
    bool readValue(const char* path, const char* prefID, std::string& text, size_t size);
    bool storeValue(const char* path, const char* prefID, const char* text);

    std::string fileName_;
    bool loaded_ = false;
    // The markup a save would have written right after the load: the settings as loaded.
    std::string loadedMarkup_;
    std::shared_mutex rw_;
    std::atomic<uint64_t> changes_{0};
};

class CRecall : public CItem {
    TL_TYPE(Recall, CItem)
public:
    // Makes the element when the preferences exist. The name must be one IsName accepts.
    explicit CRecall(const char* name);
    // Whether the name can name a recall list: not empty, and short enough that its path
    // ("/preferences/recall/" and the name) is a short text.
    static bool IsName(const char* name);

    // The key, reduced by squeezeit, names the attribute; the value is stored XML-escaped.
    // A reduced key that is no XML name is stored in one that is: "1st" as "_1st", and a key
    // that keeps nothing ("--", non-ASCII only) as "_x" and its bytes in hexadecimal ("_x2d2d").
    // Nothing is stored or read without the preferences; an empty key, or a key or value too
    // long to store, is refused.
    void Value(const char* key, const char* value);
    // True when the value read held escapes that were turned back.
    bool Value(const char* key, char* buffer, int32_t size);
    std::string Value(const char* key);

    std::string Path() const { return path_; }

    // Keeps only the ASCII letters and digits, in lower case: "Last Name" becomes "lastname".
    static void squeezeit(char* text);

private:
    // The attribute step of the key; false when it is empty or too long.
    static bool attributeOf(const char* key, std::string& attribute);

    std::string path_;
};

// Who the book server lets in, as the preferences say. A served book is an element of
// "/preferences/books" named after the book and holding its file's name; the element of the
// book's name at the top of the preferences holds the book's users, each an element named after
// the user and holding his access keys, and two settings: "anyone", the keys of a user without an
// entry of his own, and "remotesearch". A setting is never a user. Names from requests select
// entries by their exact name only.
//
// Nothing proves a user name: the protocol carries no credential, so a name is all a peer needs.
// Whatever reaches more than a book's nodes (moving files) therefore needs a name that the
// preferences list themselves, never the "anyone" fallback.
#pragma once
#include <string>

// What the preferences say of one book for one user; all empty without preferences.
struct aBookEntry {
    std::string file;    // the book's file, trimmed; empty: the book is not served
    std::string keys;    // the user's own keys, else the book's "anyone" keys; empty: refused
    std::string search;  // the "remotesearch" setting, trimmed

    static aBookEntry Of(const std::string& book, const std::string& user);
};

// Whether a served book lists the user with keys of his own.
bool ListedUser(const std::string& user);

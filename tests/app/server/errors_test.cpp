// Every refusal of the server, and the failures of book operations that are no refusal: the
// status line each answers and whether the session ends after it.
#include <string>
#include <vector>

#include "tests/app/server/servertest.h"

namespace {

using servertest::Body;
using servertest::Connection;
using servertest::Kiv;
using servertest::ServerTest;
using servertest::Status;

// Checks the error answers of the server by sending one prepared request per table row and
// comparing the reply with what the row expects. A row that needs a book sends OB first on the
// same connection, for the open book belongs to the session. The row's body then picks the check:
// an empty one stands for a refusal, which is a bare status line and a closed connection, while
// any other is compared and followed by an IK on the same connection to show that the session
// still answers. All rows share one server and one book, so a row must not change what later rows
// rely on.
class Refusals : public ServerTest {};

// A new case is a new row: the loop below needs no change as long as the row's request either is
// refused or answers "200 OK" with a body. The rows expect a refusal or a non-zero err, so none of
// them is meant to leave a node, a key or a lock behind for the next.
TEST_F(Refusals, EveryStatusAndWhetherTheSessionEnds) {
    // Locations are taken from the fixture at run time and put into the requests as text, so the
    // rows do not depend on where the book stores its nodes.
    const std::string home = std::to_string(nodes["Home"]);
    // Part 1 of this node has type 6, which is no list: reading it must answer err 2411 and still
    // name the type, as WP and CR answer 2411 when a request gives type 6 itself.
    const std::string image = std::to_string(nodes["Image"]);
    // With the 15 characters of "<request book='" before it, the name runs to character 1,115 of
    // the element and its closing quote is character 1,116, past the cut. The row therefore
    // expects a missing name, not one that is not recognized.
    const std::string longName(1100, 'b');
    const struct {
        const char* name;
        // False where OB itself is tested or where the request must meet a session without a book.
        // It also decides what the IK after a "200 OK" reply must answer.
        bool open;  // OB first
        // The whole request as it goes over the wire. The rows for TE and for OB with no body are
        // written out by hand, since they consist of a request line and the empty line alone.
        std::string request;
        // Without the "HTTP/1.0 " that the loop puts before it. The rest is compared to the
        // letter, so a reworded status in the server needs the same change here.
        std::string status;
        // Empty marks the row as a refusal, so a "200 OK" reply without a body cannot be described
        // by a row.
        std::string body;  // of a "200 OK" reply, after which the session goes on
    } cases[] = {
        // The request line.
        {"an unknown command", false, Kiv("XY", {"<request id='1'/>"}),
         "400 Bad Request - Command Not Recognized", ""},
        {"FP of an action without a setting", false, Kiv("FP/|report|2024", {}),
         "400 Bad Request - No user-specified module equivalent", ""},
        {"TE without a book", false, "KIV TOLVANE?TE/Home.onRefresh HTTP/1.0\r\n\r\n",
         "400 Bad Request - No Receiver Node Specified", ""},
        // Opening a book.
        {"a book command without a book", false, Kiv("IK", {"<request mark='N' key='x' id='1'/>"}),
         "400 Bad Request - Book Not Open", ""},
        {"no body", false, "KIV /OB HTTP/1.0\r\n\r\n", "415 Unsupported Media Type", ""},
        {"no request element", false, Kiv("OB", {"<req book='demo'/>"}),
         "400 Bad Request - Missing Command Element", ""},
        {"OB without book", false, Kiv("OB", {"<request user='ann' id='1'/>"}),
         "400 Bad Request - Missing Book Name", ""},
        {"OB without user", false, Kiv("OB", {"<request book='demo' id='1'/>"}),
         "400 Bad Request - Missing User Name", ""},
        {"OB without id", false, Kiv("OB", {"<request book='demo' user='ann'/>"}),
         "400 Bad Request - Missing Book Id", ""},
        {"OB of a book not in the preferences", false,
         Kiv("OB", {"<request book='other' user='ann' id='1'/>"}),
         "400 Bad Request - Book Name Not Recognized", ""},
        {"OB of a user without keys", false, Kiv("OB", {"<request book='keyed' user='bob' id='1'/>"}),
         "400 Bad Request - User name Not Recognized", ""},
        // An element longer than a line of the block reader is cut into two lines.
        {"OB with an element of 1,100 characters", false,
         Kiv("OB", {"<request book='" + longName + "' user='ann' id='1'/>"}),
         "400 Bad Request - Missing Book Name", ""},
        {"OB of a book file that is not there", false,
         Kiv("OB", {"<request book='missing' user='x' id='1'/>"}), "200 OK",
         "<obr err='2303' ok='0'/>"},
        // The commands of an open book.
        {"CB without id", true, Kiv("CB", {"<request op='cb'/>"}),
         "400 Bad Request - Missing Book Ident", ""},
        {"SB without dom", true, Kiv("SB", {"<request exp='x' id='1'/>"}),
         "400 Bad Request - Missing Domain", ""},
        {"SB without exp", true, Kiv("SB", {"<request dom='' id='1'/>"}),
         "400 Bad Request - Missing Expression", ""},
        {"LL without loc", true, Kiv("LL", {"<request wait='0' id='1'/>"}),
         "400 Bad Request - Missing Lock Location", ""},
        {"LL without wait", true, Kiv("LL", {"<request loc='" + home + "' id='1'/>"}),
         "400 Bad Request - Missing Lock Wait", ""},
        {"UL without element", true, Kiv("UL", {"loc='1'"}),
         "406 Not Acceptable - Missing command elemen", ""},
        {"UL without id", true, Kiv("UL", {"<request loc='1'/>"}),
         "406 Not Acceptable - Missing Book Id", ""},
        {"UL without loc", true, Kiv("UL", {"<request id='1'/>"}),
         "400 Bad Request - Missing Unlock Location", ""},
        {"TC without id", true, Kiv("TC", {"<request op='tc'/>"}),
         "406 Not Acceptable - Missing Book Id", ""},
        {"MK without element", true, Kiv("MK", {"mark='N'"}),
         "406 Not Acceptable - Missing command element", ""},
        {"MK without loc", true, Kiv("MK", {"<request mark='N' key='k' id='1'/>"}),
         "400 Bad Request - Missing Location", ""},
        {"IK without id", true, Kiv("IK", {"<request mark='N' key='k'/>"}),
         "400 Bad Request - Missing Book Id", ""},
        {"IK without mark", true, Kiv("IK", {"<request key='k' id='1'/>"}),
         "400 Bad Request - Missing Mark", ""},
        {"FK without key", true, Kiv("FK", {"<request mark='N' id='1'/>"}),
         "400 Bad Request - Missing Key", ""},
        {"DK without loc", true, Kiv("DK", {"<request mark='N' key='k' id='1'/>"}),
         "400 Bad Request - Location", ""},
        {"RN without old", true, Kiv("RN", {"<request new='n' id='1'/>"}),
         "400 Bad Request - Missing Old Name", ""},
        {"RN without new", true, Kiv("RN", {"<request old='o' id='1'/>"}),
         "400 Bad Request - Missing New Name", ""},
        {"RP without part", true, Kiv("RP", {"<request loc='1' id='1'/>"}),
         "400 Bad Request - Missing Part Id", ""},
        {"RP without loc", true, Kiv("RP", {"<request part='1' id='1'/>"}),
         "400 Bad Request - Missing Lock Location", ""},
        {"WP without part", true, Kiv("WP", {"<request loc='1' type='49' id='1'/>"}),
         "400 Bad Request - Missing Part ID", ""},
        {"WP of type 0", true, Kiv("WP", {"<request loc='1' part='1' type='0' id='1'/>"}),
         "400 Bad Request - Missing Type Number", ""},
        {"CR without type", true, Kiv("CR", {"<request name='' id='1'>"}),
         "400 Bad Request - Missing Type Number", ""},
        {"CR without manifest", true, Kiv("CR", {"<request type='49' id='1'>", "<body>", "</body>"}),
         "400 Bad Request - Missing Manifest", ""},
        {"CR without body", true,
         Kiv("CR", {"<request type='49' id='1'>", "<manifest>", "[Manifest]", "Name=N1",
                    "</manifest>"}),
         "400 Bad Request - Missing Manifest", ""},
        // Failures of the book operation: answered, and the session goes on.
        {"RP of no node", true, Kiv("RP", {"<request loc='3' part='1' id='1'/>"}), "200 OK",
         "<rpr type='0' err='2311'/>"},
        {"RP of a part that is no list", true,
         Kiv("RP", {"<request loc='" + image + "' part='1' id='1'/>"}), "200 OK",
         "<rpr type='6' err='2411'/>"},
        {"RP of a part beyond the book's", true,
         Kiv("RP", {"<request loc='" + home + "' part='5' id='1'/>"}), "200 OK",
         "<rpr type='0' err='2311'/>"},
        {"RP of a part in the preferences file", true,
         Kiv("RP", {"<request loc='" + home + "' part='1' name='tolvane.kpf' id='1'/>"}),
         "200 OK", "<rpr type='0' err='2322'/>"},
        {"WP of a type that is no list", true,
         Kiv("WP", {"<request loc='" + home + "' part='1' type='6' id='1'/>", "x"}), "200 OK",
         "<wpr err='2411' ok='0'/>"},
        {"RP of a part in a word index", true,
         Kiv("RP", {"<request loc='" + home + "' part='1' name='demo.ndx' id='1'/>"}),
         "200 OK", "<rpr type='0' err='2322'/>"},
        {"WP into a word index", true,
         Kiv("WP", {"<request loc='" + home + "' part='1' type='49' name='x.NDX' id='1'/>", "x"}),
         "200 OK", "<wpr err='2322' ok='0'/>"},
        {"WP into a book file", true,
         Kiv("WP", {"<request loc='" + home + "' part='1' type='49' name='x.tov' id='1'/>", "x"}),
         "200 OK", "<wpr err='2322' ok='0'/>"},
        {"CR of a type that is no list", true,
         Kiv("CR", {"<request type='6' id='1'>", "<manifest>", "[Manifest]", "Name=N2",
                    "</manifest>", "<body>", "</body>"}),
         "200 OK", "<crr loc='0' err='2411' ok='0'/>"},
        {"IK with an empty mark", true, Kiv("IK", {"<request mark='' key='k' id='1'/>"}),
         "200 OK", "<ikr err='2306' ok='0'/>"},
        {"MK with an empty mark", true,
         Kiv("MK", {"<request mark='' key='k' loc='" + home + "' id='1'/>"}), "200 OK",
         "<mkr err='2306' ok='0'/>"},
        {"FK with an empty mark", true, Kiv("FK", {"<request mark='' key='k' id='1'/>"}),
         "200 OK", "<fkr err='2306'>\n</fkr>"},
        {"DK with an empty mark", true,
         Kiv("DK", {"<request mark='' key='k' loc='" + home + "' id='1'/>"}), "200 OK",
         "<dkr err='2306' ok='0'/>"},
        {"LL of a location beyond the book", true,
         Kiv("LL", {"<request loc='4000000000' wait='0' id='1'/>"}), "200 OK",
         "<llr err='2311' ok='0'/>"},
    };
    // Each row has a connection of its own, because a refusal ends the session and an opened book
    // or user would otherwise carry over into the next row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection(port);
        if (c.open) {
            // The id given here is the one the rows' own requests carry. A failed OB stops the
            // whole test, as the rows after it would only report a book that is not open.
            ASSERT_TRUE(connection.Send(Kiv("OB", {"<request book='demo' user='ann' id='1'/>"})));
            ASSERT_EQ(Body(connection.Reply()), "<obr err='0' ok='1'/>");
        }
        ASSERT_TRUE(connection.Send(c.request));
        const std::string reply = connection.Reply();
        EXPECT_EQ(Status(reply), "HTTP/1.0 " + c.status);
        // The row decides the branch, not the reply: a request that is wrongly accepted still
        // lands here and fails on its status and its body.
        if (c.body.empty()) {
            // A refusal is the status line alone, and the connection closes.
            EXPECT_EQ(reply, "HTTP/1.0 " + c.status + "\r\n\r\n");
            EXPECT_TRUE(connection.Closed());
            // The IK below needs a session that is still open, which a refused row no longer has.
            continue;
        }
        EXPECT_EQ(Body(reply), c.body);
        // Sent on the same connection, so an answer shows that the failed operation ended neither
        // the session nor its hold on the book.
        ASSERT_TRUE(connection.Send(Kiv("IK", {"<request mark='N' key='Home' id='1'/>"})));
        // The one row that gets here without a book is OB of a missing file, answered err 2303.
        // Its IK must be refused as "Book Not Open", a status line without a body, which shows
        // that the failed OB left no book open.
        EXPECT_EQ(Body(connection.Reply()), c.open ? "<ikr err='0' ok='1'/>" : "");
    }
    // By now every connection of the loop has gone out of scope, those of refused rows and those
    // whose session went on alike.
    EXPECT_TRUE(idle());
    // Covers all rows together and lies outside their traces, so a failure here does not tell
    // which row caused it.
    EXPECT_EQ(hartbeat->Count(), 0);
}

}  // namespace

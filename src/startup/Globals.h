#pragma once

#include <QString>
#include <memory>

#include "db/Connection.h"

class KoSParams;
class MessageInfo;
class clsEditLog;

namespace bankdir {

// The program-wide variables, alive for the whole run. Each opener puts a new connection
// object into its variable and so releases the one held before.
extern db::ConnectionPtr ServerConnection;   // Master database, opened at start-up
extern db::ConnectionPtr KeyConnection;      // key database, opened by each update run
extern db::ConnectionPtr CompanyConnection;  // the company database being updated
extern db::ConnectionPtr SourceConnection;   // source of the new bank directory
extern bool UseBuiltInLogin;                 // chosen by the start-up connection
extern bool NoScreenAdjust;                  // set by start-up; windows keep their design size
extern QString SystemCode;                   // first "/" switch of the command line
extern QString CurrentDatabase;              // company database the update works on

// Slots the accounting system's shared classes would occupy; this program never fills them.
extern std::shared_ptr<KoSParams> SharedParams;
extern std::shared_ptr<MessageInfo> SharedMessages;
extern std::shared_ptr<clsEditLog> SharedEditLog;
extern std::shared_ptr<void> SharedObject;

}  // namespace bankdir

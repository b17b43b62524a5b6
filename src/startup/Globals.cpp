/*
 * Defines the program-wide variables the header declares. The connections are default-constructed,
 * the flags start false, the texts start empty and the shared slots stay null until something
 * assigns them.
 */
#include "startup/Globals.h"

namespace bankdir {

db::ConnectionPtr ServerConnection;
db::ConnectionPtr KeyConnection;
db::ConnectionPtr CompanyConnection;
db::ConnectionPtr SourceConnection;
bool UseBuiltInLogin = false;
bool NoScreenAdjust = false;
QString SystemCode;
QString CurrentDatabase;

std::shared_ptr<KoSParams> SharedParams;
std::shared_ptr<MessageInfo> SharedMessages;
std::shared_ptr<clsEditLog> SharedEditLog;
std::shared_ptr<void> SharedObject;

}  // namespace bankdir

#pragma once

// libmdb's header wraps its own includes, glib among them, in extern "C", which glib's C++
// parts do not survive; they are included first, on their own.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

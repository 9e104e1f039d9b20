#pragma once

// The library's grab-bag, one topic per header: include this for all of it, or the topic's own header.

#include "Kq/Classes/KqShorthands+Collections.h"
#include "Kq/Classes/KqShorthands+Logging.h"
#include "Kq/Classes/KqShorthands+Notifications.h"
#include "Kq/Classes/KqShorthands+Numbers.h"
#include "Kq/Classes/KqShorthands+SystemInfo.h"
#include "Kq/Classes/KqShorthands+Timing.h"
#include "Kq/Classes/KqShorthands+URLQuery.h"
#include "Kq/Classes/Stopwatch.h"

#pragma once

// The library's grab-bag, one topic per header: include this for all of it, or the topic's own header.

#include "Kq/Classes/KqShorthands+AttributedText.h"
#include "Kq/Classes/KqShorthands+CSV.h"
#include "Kq/Classes/KqShorthands+Colour.h"
#include "Kq/Classes/KqShorthands+Conversions.h"
#include "Kq/Classes/KqShorthands+CoreImage.h"
#include "Kq/Classes/KqShorthands+FontFitting.h"
#include "Kq/Classes/KqShorthands+Geometry.h"
#include "Kq/Classes/KqShorthands+Logging.h"
#include "Kq/Classes/KqShorthands+Numbers.h"
#include "Kq/Classes/KqShorthands+Parsing.h"
#include "Kq/Classes/KqShorthands+Shell.h"
#include "Kq/Classes/KqShorthands+Sorting.h"
#include "Kq/Classes/KqShorthands+Strings.h"
#include "Kq/Classes/KqShorthands+TextConversions.h"
#include "Kq/Classes/Stopwatch.h"
#include "Kq/Classes/KqShorthands+Localisation.h"
#include "Kq/Classes/KqShorthands+Alerts.h"
#include "Kq/Classes/KqShorthands+Controls.h"

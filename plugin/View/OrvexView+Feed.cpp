// The news-feed publisher; the feed update lands here.
#include "View/OrvexView.h"

void OrvexView::updateFeedInputs() {}

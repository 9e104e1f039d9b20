// The companion application's link; the poll cycle lands here.
#include "View/OrvexView.h"

void OrvexView::scheduleQueryVistrelApp() {}
void OrvexView::queryVistrelAppOnBackgroundThread() {}
void OrvexView::queryVistrel(const std::string&, bool) {}
void OrvexView::didFinishDownload() {}

#pragma once

namespace kestrow {

class RouteTable;

// "DelOneRecordDialog" and "DelAllRecordDialog": each answers true (delete the files too), false (the
// records only) or null (cancelled).
void registerHistoryDialogs(RouteTable& routes);

}  // namespace kestrow

#pragma once

namespace vintorra {

// Makes the debug print (qDebug, qWarning, …) also reach the log file: installs, once per process,
// a message handler that calls the handler installed before it and then passes the message to
// ApiLogger::writeRaw (which drops it while the file log is off). Called by the start-up routine
// after the file log was switched on; later calls do nothing.
void installDebugPrintTee();

} // namespace vintorra

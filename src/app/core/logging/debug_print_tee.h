#pragma once

namespace vintorra {

class ApiLogger;

// Makes the debug print (qDebug, qWarning, …) also reach the log file: installs, once per process,
// a message handler that calls the handler installed before it and then passes the message to
// ApiLogger::writeRaw (which drops it while the file log is off). Called by the start-up routine
// after the file log was switched on; later calls do nothing.
void installDebugPrintTee();
bool isDebugPrintTeed();

// Whether a debug line written now with the debug print would be kept by any sink: the console,
// when `consoleLogger` (the configured levelled logger; none counts as the shipped one) lets debug
// lines through; the log file, while it is on and the debug print is teed into it. With Qt's debug
// output switched off nothing is kept. Per-frame lines ask this before they mask or format anything,
// so a shipped build with the file log off spends nothing on them.
bool isDebugLineKept(const ApiLogger *consoleLogger);

} // namespace vintorra

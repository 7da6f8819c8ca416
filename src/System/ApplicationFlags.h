#pragma once
// The two process-wide flags that change how the program ends. Both start false and are never
// cleared once set.
//  - crash flag: an exception escaped the message loop (or a fatal signal arrived); the resume
//    project is not written, the auto backup does nothing and the main window is not destroyed
//    explicitly.
//  - restart flag: dropped plug-in or script files were accepted for installation; the save
//    question is skipped, the main window is not destroyed explicitly and the program starts
//    itself again with "-restart" at the very end.
namespace System {

bool isCrashFlag();
void setCrashFlag();
bool isRestartFlag();
void setRestartFlag();

// Tests only: puts both flags back.
void resetApplicationFlagsForTest();

} // namespace System

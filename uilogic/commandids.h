// The command ids of the windowed program's menus and bars: the frame's menu
// 100 and tool and window bars, and the debugger windows' own menus (their
// Object popups, merged into the frame's bar while the window is active, and
// the function keys that run the same commands). One list, since the frame
// and the windows name the same ids: a window command's menu row lives in
// the frame (shell/windowmenus.cpp), its handler in the window class.
#pragma once

enum MenuCommand : int {
    // The frame's menus and bars.
    CmColor = 400, CmTimer = 401, CmToolBarSetup = 402, CmFont = 403, CmOptions = 404, CmWindowResize = 405,
    CmFileLoad = 406, CmFileReload = 407, CmPaste = 409, CmCopyPage = 410,
    CmGo = 411, CmCome = 412, CmTrace = 413, CmStep = 414, CmReturn = 415, CmForceBreak = 416, CmBreakpoint = 417,
    CmHint = 419, CmToolBarLocation = 420, CmWindowBarLocation = 421,
    CmRestoreLayout1 = 424, CmRestoreLayout2 = 425, CmRestoreLayout3 = 426,
    CmSaveLayout1 = 427, CmSaveLayout2 = 428, CmSaveLayout3 = 429,
    CmAccessBreak = 465, CmModule = 447, CmTraceMode = 481, CmFind = 482, CmFindNext = 483,
    CmHelpContents = 486, CmHelpSearch = 487, CmHelpOnHelp = 488,
    CmTraceAddress = 510, CmEnvironmentSetup = 511, CmEmulationRom = 512, CmCpuEnvironment = 513,
    CmEventSetting = 516, CmEventPoint = 517, CmAbout = 530,
    // The window bar: one button per window kind (WindowKind order, no
    // inspect window).
    CmWatchWindow = 531, CmMemoryWindow = 532, CmRegisterWindow = 533, CmStackWindow = 534, CmLocalWindow = 535,
    CmBacktraceWindow = 536, CmBreakWindow = 537, CmMemoWindow = 538, CmHistoryWindow = 539,
    CmIoWindow = 541, CmCommandWindow = 542, CmCodeWindow = 543, CmCode1Window = 544,
    CmExit = 24310, CmCascade = 24361, CmTile = 24362, CmArrangeIcons = 24364,
    CmStatusBar = 32040, CmToolBar = 32041, CmWindowBar = 32042,

    // The debugger windows' menus. The code, watch, local, backtrace and
    // inspect windows share the line's watch and inspect; the command window
    // pastes with CmPaste, the code window lists modules with CmModule, the
    // break window's access break is CmAccessBreak, the break and history
    // windows' event items are CmEventSetting and CmEventPoint, the history
    // window's trace address is CmTraceAddress.
    CmWatchLine = 422, CmInspectLine = 423,
    // Memory window: the unit, the radix, the address and data dialogs.
    CmMemoryBytes = 430, CmMemoryWords = 431, CmMemoryDoubleWords = 432, CmMemoryShortFloats = 433,
    CmMemoryLongFloats = 434, CmMemoryAscii = 436, CmMemoryHex = 437, CmMemoryDecimal = 438,
    CmMemoryAddress = 439, CmMemoryChange = 440,
    // Inspect window.
    CmInspectView = 441, CmInspectRange = 442, CmInspectChange = 443, CmInspectRadix = 444,
    // Code windows: the source/disassembly switch, the line jump, top, bottom,
    // the PC, fixing the view to the PC's file or function, the flip.
    CmCodeViewSwitch = 445, CmCodeLineJump = 446, CmCodeTop = 448, CmCodeBottom = 449, CmCodeShowPc = 450,
    CmCodeFixFile = 451, CmCodeFixFunction = 452, CmCodeFlip = 453,
    // Register window: the value dialog, zero, +1, -1, and the display options
    // (CmRegisterOtherGroup toggles option bit 0x0800, a group no target here has).
    CmRegisterChange = 454, CmRegisterZero = 455, CmRegisterIncrement = 456, CmRegisterDecrement = 457,
    CmRegisterDecimal = 458, CmRegisterMemory = 459, CmRegisterSymbols = 460, CmRegisterSystemGroup = 489,
    CmRegisterOtherGroup = 491, CmRegisterExtGroup = 492, CmRegister64Bit = 515, CmRegisterFloatGroup = 1100,
    // Break window.
    CmBreakAdd = 461, CmBreakToggle = 462, CmBreakDelete = 463, CmBreakDeleteAll = 464, CmBreakLoad = 466,
    CmBreakSave = 467,
    // Backtrace and stack windows' display options.
    CmBacktraceSource = 468, CmBacktraceAddress = 469, CmStackSymbols = 470, CmStackAddresses = 471,
    // Watch and local windows.
    CmWatchCancel = 472, CmWatchCancelAll = 473, CmWatchAdd = 474, CmWatchExpand = 475,
    CmLocalOffsets = 476, CmLocalExpand = 477,
    // History window: decoded or raw frames, the jump, stop/go of the trace,
    // relative or absolute time tags, the trace conditions and environment.
    CmHistoryMode = 478, CmHistoryJump = 479, CmHistoryStop = 480, CmHistoryTimeTag = 503,
    CmTraceCondition = 514, CmTraceEnvironment = 520,
    // Command window: the line history and the symbol completion lists.
    CmCommandHistory = 484, CmSymbolList = 485,
    // The I/O window's commands are the I/O view's (IoCmdShortNames ...
    // IoCmdReload in iodef/iomenu.h).
};

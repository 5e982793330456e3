// Peripheral I/O definitions of the simulated V850E2 unit (chip code 120).
// Registers are given by their offset in the peripheral area (BASE_PIO of
// the configuration file, FFFFF000 for the example project).
#if CPUID_0120
$PORTS : "Ports" = {
  P0 : "Port 0 data" = { offset 0x400; size byte; valid 0xFF, 0xFF; }, {
    flag : S (7) "P07" = 0 : "LOW", 1 : "HIGH";
    flag : S (6) "P06" = 0 : "LOW", 1 : "HIGH";
    flag : S (5) "P05" = 0 : "LOW", 1 : "HIGH";
    flag : S (4) "P04" = 0 : "LOW", 1 : "HIGH";
    value (3-0) "P03-P00" = put : [%x], get : [H];
  };
  help = "Output latch and pin levels of port 0.";
  PM0 : "Port 0 mode" = { offset 0x420; size byte; default 0xFF; valid 0xFF, 0xFF; }, {
    flag (7-4) "PM07-PM04" = title : "mixed:", "see the bits", 0 : "all outputs", 0xF : "all inputs", 1 : "P04 input";
    value (3-0) "PM03-PM00" = put : [%x], get : [H];
  };
  help = "1 makes the pin an input, 0 an output.";
  P1 : "Port 1 data" = { offset 0x402; size byte; }, {
    value (7-0) "P1" = put : [%02x], get : [H];
  };
  PM1 : "Port 1 mode" = { offset 0x422; size byte; default 0xFF; }, {
    value (7-0) "PM1" = put : [%02x], get : [H];
  };
  PLATCH : "Port latch (write-only, read back)" = { offset 0x440, 0xFFFFF444; size word; valid 0, 0xFFFF; }, {
    value (15-0) "LATCH" = put : [%04x], get : [H];
  };
};
$TIMERS : "Timers" = {
  TMC0 : "Timer 0 control" = { offset 0x540; size byte; valid 0xFF, 0xFF; }, {
    flag : S (7) "TCE" = 0 : "STOP", 1 : "COUNT";
    help = "Count enable.";
    flag (6-4) "PRESCALE" = 0 : "fXX", 1 : "fXX/2", 2 : "fXX/4", 3 : "fXX/8", 4 : "fXX/16", 5 : "fXX/32";
    help = "Count clock of the timer.", "Settings 6 and 7 are reserved.";
    flag (1-0) "MODE" = 0 : "interval", 1 : "one-shot", 2 : "PWM", 3 : "free running";
  };
  TM0 : "Timer 0 counter" = { offset 0x542; size word; valid 0xFFFF, 0; }, {
    value (15-0) "COUNT" = put : [%d], get : [D:];
  };
  TCMP0 : "Timer 0 compare" = { offset 0x544; size word; valid 0xFFFF, 0xFFFF; }, {
    value (15-8) "HIGH" = put : [%02x], get : [H];
    value (7-0) "LOW" = put : [%02x], get : [H];
  };
};
$SERIAL : "Serial interface" = {
  UCTL0 : "UART 0 control" = { offset 0xA00; size byte; valid 0xFF, 0xFF; }, {
    flag : S (7) "POWER" = 0 : "OFF", 1 : "ON";
    flag : S (6) "TXE" = 0 : "disabled", 1 : "enabled";
    flag : S (5) "RXE" = 0 : "disabled", 1 : "enabled";
    flag (4-3) "PARITY" = 0 : "none", 1 : "zero", 2 : "odd", 3 : "even";
    flag (1) "LENGTH" = 0 : "7 bits", 1 : "8 bits";
    flag (0) "STOP" = 0 : "1 stop bit", 1 : "2 stop bits";
  };
  UBAUD0 : "UART 0 baud rate" = { offset 0xA04; size long; valid 0xFFFFFFFF, 0xFFFFFFFF; }, {
    value (31-16) "PRESCALER" = put : [%d], get : [D:];
    value (7-0) "DIVISOR" = put : [%d], get : [D:];
  };
  URX0 : "UART 0 receive buffer" = { offset 0xA08; size byte; valid 0xFF : NoRead, 0; }, {
    value (7-0) "DATA" = put : [%02x];
  };
  help = "Reading the buffer takes the character:", "it is read only when you ask for it.";
};
$VIEWS : "Views" = {
  %ADDR : "Address probe" = { "Watch address:", str(0, 8), CR, "Mirror:", strd(1, 8), };
};
#endif

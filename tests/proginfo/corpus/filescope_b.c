/* The definition of the external variable filescope.c declares. */
int shared = 21;

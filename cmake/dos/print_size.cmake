# cmake -DCOM_FILE=<file> -P print_size.cmake: prints the size of a .COM.
file(SIZE ${COM_FILE} bytes)
get_filename_component(name ${COM_FILE} NAME)
message("${name}: ${bytes} bytes")

# Renders one SVG at several sizes and packs the pictures into one .ico, so
# that Windows picks a sharp one for every display scale.
# cmake -DSVG=in.svg -DICO=out.ico -DSIZES=16,20,24,32 -DWORK=dir -P svg-to-ico.cmake
# Needs rsvg-convert (Debian's librsvg2-bin) and icotool (icoutils).
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${SVG} NAME_WE)
string(REPLACE "," ";" SIZES "${SIZES}")
set(pngs)
set(raw)
foreach(size IN LISTS SIZES)
  set(png ${WORK}/${name}-${size}.png)
  execute_process(COMMAND rsvg-convert -w ${size} -h ${size} -o ${png} ${SVG} COMMAND_ERROR_IS_FATAL ANY)
  # Pictures of 256 pixels are stored as PNG, as Windows expects; the small
  # ones as bitmaps with an alpha channel, which every version reads.
  if(size GREATER_EQUAL 256)
    list(APPEND raw --raw=${png})
  else()
    list(APPEND pngs ${png})
  endif()
endforeach()
execute_process(COMMAND icotool -c -o ${ICO} ${pngs} ${raw} COMMAND_ERROR_IS_FATAL ANY)

#!/bin/sh
# @raycast.title Reboot Backup Server
# @talvorn.icon 💾
# @raycast.title   
echo hi

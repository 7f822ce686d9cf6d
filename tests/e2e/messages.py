"""What Renewer writes to the player's console, as the programs spell it
(portable/console/messages.h), and cmd.exe's pause prompt that follows a failure.
The one place the test side spells them: the cases and tools/demo.py read
them from here."""

# "准备更新，请关闭正在运行的Kestrova登陆器！": close the running launcher
BUSY = "\u51c6\u5907\u66f4\u65b0\uff0c\u8bf7\u5173\u95ed\u6b63\u5728\u8fd0\u884c\u7684Kestrova\u767b\u9646\u5668\uff01\n"
# "获取登陆器更新配置失败！": the update configuration could not be had
CONFIG_FAILED = "\u83b7\u53d6\u767b\u9646\u5668\u66f4\u65b0\u914d\u7f6e\u5931\u8d25\uff01\n"
# "登陆器更新失败!": the update failed
UPDATE_FAILED = "\u767b\u9646\u5668\u66f4\u65b0\u5931\u8d25!\n"
# "正在验证来源...^_^" and "正在构建星系,请稍等...^_^": the two waiting lines
VERIFYING = "\u6b63\u5728\u9a8c\u8bc1\u6765\u6e90...^_^\n"
BUILDING = "\u6b63\u5728\u6784\u5efa\u661f\u7cfb,\u8bf7\u7a0d\u7b49...^_^\n"
# "已经下载 " and a percentage: the progress line, rewritten in place
DOWNLOADED = "\r\u5df2\u7ecf\u4e0b\u8f7d "
OPENING = DOWNLOADED + "0%"
CLOSING = DOWNLOADED + "99%\n"

# cmd.exe's "pause" prompt, under en_US and under zh_CN ("请按任意键继续")
PAUSE_PROMPTS = ("Press any key to continue", "\u8bf7\u6309\u4efb\u610f\u952e\u7ee7\u7eed")

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AppDelegate</name>
    <message>
        <location filename="../src/shell/ShellAlerts.cpp" line="+13"/>
        <source>好</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../src/shell/WorkModesFeature.cpp" line="+144"/>
        <source>無法啟動或結束咖啡廳模式</source>
        <translation>Could not start or end cafe mode</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>無法變更簡報模式</source>
        <translation>Could not change presentation mode</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>無法變更%1</source>
        <translation>Could not change “%1”</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>無法變更桌面顯示</source>
        <translation>Could not change the desktop icons</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>無法變更深色／淺色模式</source>
        <translation>Could not change dark/light mode</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>無法還原深色／淺色模式</source>
        <translation>Could not restore dark/light mode</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>無法儲存咖啡廳設定</source>
        <translation>Could not save the cafe settings</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>無法結束暫時離開</source>
        <translation>The privacy break could not be ended</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>暫時離開在開始前就已結束</source>
        <translation>The privacy break was ended before it began</translation>
    </message>
    <message>
        <location filename="../src/shell/AppDelegate.cpp" line="+208"/>
        <source>Zorvik 仍在回應先前的結束要求</source>
        <translation>Zorvik is still answering an earlier request to end</translation>
    </message>
    <message>
        <location filename="../src/shell/ShellAlerts.cpp" line="+20"/>
        <location filename="../src/shell/WorkModesFeature.cpp" line="+62"/>
        <source>請確認目前狀態後再試一次</source>
        <translation>Check the current state, then try again.</translation>
    </message>
    <message>
        <location filename="../src/shell/AppDelegate.cpp" line="+132"/>
        <location line="+8"/>
        <source>需要重試還原</source>
        <translation>Restoring needs another try</translation>
    </message>
    <message>
        <location line="-7"/>
        <location line="+8"/>
        <source>Zorvik 會保持開啟，請重試結束目前模式或再次結束 Zorvik</source>
        <translation>Zorvik stays open. End the current mode again, or quit Zorvik again.</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>讓 Zorvik 保持開啟</source>
        <translation>Keep Zorvik open</translation>
    </message>
    <message>
        <location filename="../src/shell/AppDelegate.h" line="+59"/>
        <source>正在等待鎖定要求完成，完成後結束 Zorvik</source>
        <translation>Waiting for the lock request to finish; Zorvik quits after that</translation>
    </message>
</context>
<context>
    <name>BluezHeadphoneBackend</name>
    <message>
        <location filename="../src/platform/linux/BluezHeadphoneBackend.h" line="+40"/>
        <source>已選擇的耳機</source>
        <translation>Selected headphones</translation>
    </message>
</context>
<context>
    <name>CafeMuteController</name>
    <message>
        <location filename="../src/core/CafeMuteController.cpp" line="+31"/>
        <source>咖啡廳靜音尚未還原</source>
        <translation>The cafe mute has not been undone yet</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>目前音訊輸出無法讀取音量，Zorvik 不會自動靜音</source>
        <translation>The volume of the current audio output cannot be read, so Zorvik does not mute it</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>無法確認咖啡廳靜音狀態；請檢查目前輸出裝置</source>
        <translation>Could not confirm the cafe mute; check the current output device</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>音訊輸出或音量已變更，Zorvik 不會自動取消靜音</source>
        <translation>The audio output or its volume changed, so Zorvik does not unmute it</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>無法確認音訊輸出，Zorvik 會保留靜音復原紀錄：</source>
        <translation>Could not check the audio output; Zorvik keeps the mute in its recovery record: </translation>
    </message>
    <message>
        <location line="+21"/>
        <source>音訊狀態已變更，Zorvik 沒有取消靜音；請自行確認</source>
        <translation>The audio changed, so Zorvik did not unmute; please check it yourself</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>無法確認已取消靜音</source>
        <translation>Could not confirm that the output is unmuted</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>咖啡廳靜音還原失敗：</source>
        <translation>Undoing the cafe mute failed: </translation>
    </message>
</context>
<context>
    <name>CafePresetStore</name>
    <message>
        <location filename="../src/core/CafePresetStore.h" line="+22"/>
        <source>無法讀取已儲存的咖啡廳設定，目前顯示預設值；重新選擇設定後即可取代</source>
        <translation>Could not read the saved cafe settings; the defaults are shown, and choosing a setting again replaces them</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>不支援的咖啡廳模式時間</source>
        <translation>Cafe mode does not offer that duration</translation>
    </message>
</context>
<context>
    <name>CafeWorkController</name>
    <message>
        <location filename="../src/core/CafeWorkController.cpp" line="+43"/>
        <source>不支援的咖啡廳模式時間</source>
        <translation>Cafe mode does not offer that duration</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>咖啡廳模式已啟動，但沒有自動靜音：</source>
        <translation>Cafe mode started, but without muting the output: </translation>
    </message>
    <message>
        <location line="+54"/>
        <source>咖啡廳模式「%1」：%2</source>
        <translation>Cafe mode “%1”: %2</translation>
    </message>
    <message>
        <location filename="../src/core/CafeWorkController.h" line="+33"/>
        <source>咖啡廳模式仍在執行或等待還原，請先結束或重試還原</source>
        <translation>Cafe mode is still running or waiting to be restored; end it or retry restoring first</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../src/app/CommandLine.cpp" line="+43"/>
        <source>在這個工作階段執行的 Zorvik 可用的指令：
  status [--json]          每個模式的狀態（--json：一個 JSON 物件）
  screen on|off            讓螢幕保持亮著，或停止
  work on|off              讓背景工作不中斷，或停止
  cafe [MINUTES]           開始咖啡廳模式（30、60、120 或 240 分鐘；不給數字時用
                           儲存的時間）；這個數字會儲存為時間，與在面板上選擇相同
  cafe off                 結束咖啡廳模式（或重試還原它變更的設定）
  present on|off           進入或離開簡報模式
  break                    開始暫時離開（鎖定螢幕）
  break off                結束暫時離開
  desktop hide|show        隱藏或顯示桌面圖示
  appearance light|dark    指定淺色或深色外觀
  appearance system        把外觀交還給系統
  panel                    開啟控制面板
  quit                     結束 Zorvik，與面板的結束按鈕相同

不給指令時，啟動 Zorvik 本身（或開啟已在執行的那一個的面板）。
結束狀態：0 完成，1 被拒絕或失敗（原因寫在標準錯誤），
2 無法理解指令，3 這個工作階段沒有執行中的 Zorvik。</source>
        <translation>Commands for the Zorvik running in this session:
  status [--json]          every mode&apos;s state (--json: one JSON object)
  screen on|off            keep the screen on, or stop
  work on|off              keep working in the background, or stop
  cafe [MINUTES]           start cafe mode (30, 60, 120 or 240 minutes; without a
                           number, the saved duration); the number is saved as the
                           duration, as choosing it in the panel does
  cafe off                 end cafe mode (or retry putting back what it changed)
  present on|off           enter or leave presentation mode
  break                    start a privacy break (locks the screen)
  break off                end the privacy break
  desktop hide|show        hide or show the desktop icons
  appearance light|dark    force the light or dark appearance
  appearance system        give the appearance back to the system
  panel                    open the panel
  quit                     end Zorvik as its own quit button does

Without a command, Zorvik itself starts (or opens the panel of the one that runs).
Exit status: 0 done, 1 refused or failed (the reason on standard error),
2 command not understood, 3 no Zorvik runs in this session.</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>用法：%1 [選項] &lt;指令&gt; [引數]

%2

選項：
  -h, --help               顯示這份說明
  -v, --version            顯示版本資訊
  --json                   與 status 一起使用：輸出一個 JSON 物件
</source>
        <translation>Usage: %1 [options] &lt;command&gt; [argument]

%2

Options:
  -h, --help               Displays this help.
  -v, --version            Displays version information.
  --json                   With status: print one JSON object.
</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Zorvik 沒有在執行：沒有工作階段匯流排（%1）</source>
        <translation>Zorvik is not running: there is no session bus (%1)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>這個工作階段沒有執行中的 Zorvik（工作階段匯流排上沒有 %1）</source>
        <translation>Zorvik is not running in this session (nothing owns %1 on the session bus)</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>這個工作階段沒有執行中的 Zorvik</source>
        <translation>Zorvik is not running in this session</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>無法讀取 Zorvik 的狀態：%1</source>
        <translation>cannot read the state of Zorvik: %1</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>開啟</source>
        <translation>on</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>關閉</source>
        <translation>off</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>淺色</source>
        <translation>light</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>深色</source>
        <translation>dark</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>螢幕保持亮著：</source>
        <translation>Keep screen on:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>背景工作不中斷：</source>
        <translation>Keep working:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>咖啡廳模式：</source>
        <translation>Cafe mode:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>簡報模式：</source>
        <translation>Presentation mode:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>暫時離開：</source>
        <translation>Privacy break:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>桌面圖示：</source>
        <translation>Desktop icons:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>隱藏</source>
        <translation>hidden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>顯示</source>
        <translation>shown</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>外觀：</source>
        <translation>Appearance:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>跟隨系統</source>
        <translation>system</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>指定為%1</source>
        <translation>forced %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>設定復原：</source>
        <translation>Recovery:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>尚未處理（面板的「安全還原」或「清除紀錄」）</source>
        <translation>pending (the panel&apos;s Restore safely or Clear the record)</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>上次的錯誤：</source>
        <translation>Last error:</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>用法：zorvik %1 %2（請見 zorvik --help）</source>
        <translation>usage: zorvik %1 %2 (see zorvik --help)</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>「%1」不是有效的時間：咖啡廳模式執行 30、60、120 或 240 分鐘（用法：zorvik cafe [MINUTES]|off）</source>
        <translation>&quot;%1&quot; is not a valid duration: cafe mode runs for 30, 60, 120 or 240 minutes (usage: zorvik cafe [MINUTES]|off)</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>不明的指令「%1」（請見 zorvik --help）</source>
        <translation>unknown command &quot;%1&quot; (see zorvik --help)</translation>
    </message>
    <message>
        <location line="+114"/>
        <source>要執行哪個指令？（請見 zorvik --help）</source>
        <translation>which command? (see zorvik --help)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>用法：zorvik status [--json]</source>
        <translation>usage: zorvik status [--json]</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>--json 只能與 status 一起使用</source>
        <translation>--json goes with status only</translation>
    </message>
</context>
<context>
    <name>HeadphoneFeature</name>
    <message>
        <location filename="../src/shell/HeadphoneFeature.cpp" line="+16"/>
        <source>無法讀取已配對耳機，%1確認</source>
        <translation>Could not read the paired headphones. Check them %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>所選耳機目前不可用，%1確認</source>
        <translation>The selected headphones are not available. Check them %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>無法確認耳機已連線，%1檢查</source>
        <translation>Could not confirm that the headphones connected. Check them %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>無法確認耳機已中斷連線，%1檢查</source>
        <translation>Could not confirm that the headphones disconnected. Check them %1</translation>
    </message>
    <message>
        <location filename="../src/shell/HeadphoneFeature.h" line="+38"/>
        <source>無法確認所選耳機的連線狀態</source>
        <translation>Could not confirm whether the selected headphones are connected</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>這台電腦目前沒有可用的藍牙，無法切換耳機</source>
        <translation>This computer has no Bluetooth available now, so the headphones cannot be switched</translation>
    </message>
</context>
<context>
    <name>LaunchAtLoginController</name>
    <message>
        <location filename="../src/core/LaunchAtLoginController.cpp" line="+15"/>
        <source>未預期的錯誤</source>
        <translation>Unexpected error</translation>
    </message>
    <message>
        <location line="+135"/>
        <source>無法讀取登入項目狀態</source>
        <translation>Could not read whether Zorvik starts at login</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>尚未啟用，可在這裡開啟</source>
        <translation>Off; you can turn it on here</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>%1（%2 %3）：%4</source>
        <translation>%1 (%2 %3): %4</translation>
    </message>
</context>
<context>
    <name>LogindPrivacyScreenBackend</name>
    <message>
        <location filename="../src/platform/linux/LogindPrivacyScreenBackend.cpp" line="+46"/>
        <source>鎖定要求逾時，目前無法確認螢幕是否已鎖定，Zorvik 會還原自己的電源狀態，而且不會自動重試（%1）</source>
        <translation>The lock request timed out, so it is not known whether the screen is locked. Zorvik puts back its own power holds and does not retry (%1)</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>工作階段與螢幕保護程式都沒有接受鎖定要求，目前無法確認螢幕是否已鎖定，Zorvik 會還原自己暫時變更的電源狀態，請改用桌面的「鎖定螢幕」（%1）</source>
        <translation>Neither the session nor the screen saver accepted the lock request, so it is not known whether the screen is locked. Zorvik puts back the power holds it took; use the desktop&apos;s own Lock Screen instead (%1)</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <location line="+26"/>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>LowPowerModeController</name>
    <message>
        <location filename="../src/core/LowPowerModeController.cpp" line="+31"/>
        <source>無法讀取低耗電模式：</source>
        <translation>Could not read the low power mode: </translation>
    </message>
    <message>
        <location line="+33"/>
        <source>低耗電模式或電源來源與要求不符；請到系統設定確認</source>
        <translation>The low power mode or the power source is not as requested; check the system settings</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>無法切換低耗電模式：</source>
        <translation>Could not switch the low power mode: </translation>
    </message>
</context>
<context>
    <name>OddlarkController</name>
    <message>
        <location filename="../src/core/OddlarkController.cpp" line="+11"/>
        <source>%1，新內容</source>
        <translation>%1, new</translation>
    </message>
</context>
<context>
    <name>OptionToggle</name>
    <message>
        <location filename="../src/app/panel/PanelView.cpp" line="+457"/>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <location line="+122"/>
        <source>工作模式</source>
        <translation>Work modes</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>重試還原咖啡廳模式</source>
        <translation>Retry restoring cafe mode</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>下次啟動時使用</source>
        <translation>Used the next time it starts</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>咖啡廳模式</source>
        <translation>Cafe mode</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>時間</source>
        <translation>Duration</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>外觀</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>請先結束並還原咖啡廳模式，再修改設定</source>
        <translation>End and restore cafe mode before changing its settings</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>回來解鎖後，按「我回來了」即可恢復原本設定</source>
        <translation>When you are back and have unlocked, press “I&apos;m back” to get your settings back</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>簡報外觀</source>
        <translation>Presentation appearance</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>請先結束簡報模式，再修改外觀設定</source>
        <translation>End presentation mode before changing its appearance</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>快速切換</source>
        <translation>Quick switches</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>淺色</source>
        <translation>Light</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>深色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>還原</source>
        <translation>Restore</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>重新讀取狀態</source>
        <translation>Read the status again</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>偏好設定</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>開啟登入項目設定</source>
        <translation>Open the login item settings</translation>
    </message>
    <message>
        <location filename="../src/app/panel/PanelControls.cpp" line="+299"/>
        <source>在預設瀏覽器開啟</source>
        <translation>Opens in the default browser</translation>
    </message>
    <message>
        <location filename="../src/app/panel/PanelView.cpp" line="+103"/>
        <source>結束</source>
        <translation>Quit</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>結束 Zorvik</source>
        <translation>Quit Zorvik</translation>
    </message>
</context>
<context>
    <name>PanelModel</name>
    <message>
        <location filename="../src/shell/PanelModel.cpp" line="+21"/>
        <source>維持目前設定</source>
        <translation>Keep current</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+252"/>
        <source>淺色</source>
        <translation>Light</translation>
    </message>
    <message>
        <location line="-250"/>
        <location line="+249"/>
        <source>深色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <location line="-233"/>
        <source>%1 分鐘</source>
        <translation>%1 minutes</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>正在確認連線狀態…</source>
        <translation>Checking the connection…</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+246"/>
        <location line="+4"/>
        <source>已連線</source>
        <translation>Connected</translation>
    </message>
    <message>
        <location line="-248"/>
        <location line="+245"/>
        <location line="+4"/>
        <source>未連線</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <location line="-247"/>
        <source>所選耳機目前不可用</source>
        <translation>The selected headphones are not available</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>請先選擇已配對耳機</source>
        <translation>Select paired headphones first</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>選擇已配對耳機</source>
        <translation>Select paired headphones</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>時間</source>
        <translation>Duration</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+179"/>
        <source>外觀</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <location line="-177"/>
        <source>簡報外觀</source>
        <translation>Presentation appearance</translation>
    </message>
    <message>
        <location line="+46"/>
        <location line="+9"/>
        <source>無法讀取上次的設定復原紀錄</source>
        <translation>Could not read the last run&apos;s settings recovery record</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>Zorvik 不會刪除它。請先自行檢查桌面圖示、深色／淺色模式與輸出靜音，之後可把紀錄移到一旁</source>
        <translation>Zorvik will not delete it. Check the desktop icons, dark/light mode and output mute yourself first; then you can move the record aside.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>移到一旁</source>
        <translation>Move aside</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>請先自行檢查桌面圖示、深色／淺色模式與輸出靜音，確認後再清除紀錄</source>
        <translation>Check the desktop icons, dark/light mode and output mute yourself first, then clear the record.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>清除紀錄</source>
        <translation>Clear the record</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>上次的設定尚未還原</source>
        <translation>Settings from the last run are not restored yet</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1。只會還原仍維持在 Zorvik 所設狀態的項目</source>
        <translation>Still in place: %1. Only what is still as Zorvik set it is restored.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>安全還原</source>
        <translation>Restore safely</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>咖啡廳模式</source>
        <translation>Cafe mode</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>暫時離開</source>
        <translation>Privacy break</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>我回來了，結束暫時離開</source>
        <translation>I&apos;m back, end the privacy break</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>簡報模式</source>
        <translation>Presentation mode</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>隱藏桌面圖示並保持螢幕亮著</source>
        <translation>Hides the desktop icons and keeps the screen on</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>自動靜音（僅適用支援的輸出裝置）</source>
        <translation>Mute the output (on devices that support it)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>螢幕保持亮著</source>
        <translation>Keep screen on</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>背景工作不中斷</source>
        <translation>Keep working in the background</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+45"/>
        <source>隱藏桌面圖示</source>
        <translation>Hide desktop icons</translation>
    </message>
    <message>
        <location line="-16"/>
        <source>暫時離開期間已暫停</source>
        <translation>Paused during the privacy break</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+6"/>
        <source>咖啡廳模式也正在使用</source>
        <translation>Also used by cafe mode</translation>
    </message>
    <message>
        <location line="-4"/>
        <source>避免閒置系統睡眠，不保證任務完成</source>
        <translation>Keeps the system from idle sleep; does not guarantee that tasks finish</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>暫時離開也正在使用</source>
        <translation>Also used by the privacy break</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>跟隨目前設定</source>
        <translation>As the system has it</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>藍牙耳機</source>
        <translation>Bluetooth headphones</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>%1；只支援已配對的藍牙耳機</source>
        <translation>%1; paired Bluetooth headphones only</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>%1  待核准</source>
        <translation>%1  awaiting approval</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>再試一次</source>
        <translation>Try again</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>開啟%1</source>
        <translation>Turn on “%1”</translation>
    </message>
    <message>
        <location line="+140"/>
        <source>正在啟用%1</source>
        <translation>Turning on “%1”</translation>
    </message>
</context>
<context>
    <name>PanelRow</name>
    <message>
        <location filename="../src/shell/PanelRow.cpp" line="+44"/>
        <source>開啟</source>
        <translation>on</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>關閉</source>
        <translation>off</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>收合%1設定</source>
        <translation>Collapse the %1 settings</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>展開%1設定</source>
        <translation>Expand the %1 settings</translation>
    </message>
</context>
<context>
    <name>PersistentSettingRecovery</name>
    <message>
        <location filename="../src/core/PersistentSettingRecovery.cpp" line="+151"/>
        <source>復原紀錄格式無效</source>
        <translation>The recovery record is not valid</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>上次設定尚未完成復原，請先在 Zorvik 面板處理復原</source>
        <translation>Settings from the last run are not restored yet; deal with them in the Zorvik panel first</translation>
    </message>
    <message>
        <location line="+91"/>
        <source>復原紀錄無法讀取；請先自行檢查桌面、外觀與靜音設定</source>
        <translation>The recovery record cannot be read; check the desktop, appearance and mute settings yourself first</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>桌面圖示：</source>
        <translation>Desktop icons: </translation>
    </message>
    <message>
        <location line="+15"/>
        <source>深色／淺色模式：</source>
        <translation>Dark/light mode: </translation>
    </message>
    <message>
        <location line="+15"/>
        <source>輸出靜音：</source>
        <translation>Output mute: </translation>
    </message>
</context>
<context>
    <name>PlainWords</name>
    <message>
        <location filename="../src/shell/PlainWords.cpp" line="+16"/>
        <source>未能完成</source>
        <translation>not done</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>（詳見系統記錄）</source>
        <translation> (details in the system log)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>操作沒有完成。</source>
        <translation>The operation did not finish.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Hani</source>
        <extracomment>The ISO 15924 code of the script the interface&apos;s sentences are written in: &quot;Hani&quot; for Chinese, &quot;Latn&quot; for a language written in Latin letters such as English.</extracomment>
        <translation>Latn</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>磁碟空間不足，請清出一些空間後再試一次</source>
        <translation>the disk is full; free some space and try again</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>磁碟配額已用完，請清出一些空間後再試一次</source>
        <translation>the disk quota is used up; free some space and try again</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>磁碟目前只能讀取，無法寫入</source>
        <translation>the disk can only be read now, not written</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+2"/>
        <source>沒有存取權限，請檢查 Zorvik 資料夾的權限</source>
        <translation>no permission; check the permissions of the Zorvik folder</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>磁碟讀寫發生錯誤</source>
        <translation>the disk reported a read or write error</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>那裡是資料夾，不是 Zorvik 的檔案，請自行檢查</source>
        <translation>there is a folder there, not a Zorvik file; please check it yourself</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>那裡不是一般檔案，Zorvik 沒有打開它，請自行檢查</source>
        <translation>that is not a regular file, so Zorvik did not open it; please check it yourself</translation>
    </message>
</context>
<context>
    <name>PowerAssertionManager</name>
    <message>
        <location filename="../src/core/PowerAssertionManager.cpp" line="+253"/>
        <source>暫時離開：</source>
        <translation>Privacy break: </translation>
    </message>
    <message>
        <location line="+14"/>
        <source>簡報模式：</source>
        <translation>Presentation mode: </translation>
    </message>
    <message>
        <location line="+11"/>
        <source>咖啡廳模式：</source>
        <translation>Cafe mode: </translation>
    </message>
    <message>
        <location line="+16"/>
        <source>%1：</source>
        <translation>%1: </translation>
    </message>
</context>
<context>
    <name>PowerFailure</name>
    <message>
        <location filename="../src/core/PowerFailure.h" line="+19"/>
        <source>啟用電源狀態</source>
        <translation>Taking the keep-awake hold</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>釋放電源狀態</source>
        <translation>Releasing the keep-awake hold</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%1失敗（%2 %3）</source>
        <translation>%1 failed (%2 %3)</translation>
    </message>
</context>
<context>
    <name>PowerMode</name>
    <message>
        <location filename="../src/core/PowerMode.cpp" line="+35"/>
        <source>螢幕保持亮著</source>
        <translation>Keep screen on</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>背景工作不中斷</source>
        <translation>Keep working in the background</translation>
    </message>
</context>
<context>
    <name>PresentationModeController</name>
    <message>
        <location filename="../src/core/PresentationModeController.cpp" line="+17"/>
        <source>隱藏桌面圖示：</source>
        <translation>Hide desktop icons: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>深色／淺色模式：</source>
        <translation>Dark/light mode: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>螢幕保持亮著：</source>
        <translation>Keep screen on:</translation>
    </message>
</context>
<context>
    <name>PrivacyBreakController</name>
    <message>
        <location filename="../src/core/PrivacyBreakController.cpp" line="+16"/>
        <source>鎖定要求仍在處理中，Zorvik 不會重複送出</source>
        <translation>The lock request is still running; Zorvik does not send it twice</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>「暫時離開」仍有尚未還原的狀態，請先結束或重試還原</source>
        <translation>The privacy break still has something to restore; end it or retry restoring first</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Zorvik 已結束這次「暫時離開」，但無法確認鎖定要求的結果</source>
        <translation>Zorvik ended this privacy break, but could not confirm how the lock request went</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Zorvik 已結束暫時電源狀態，鎖定要求仍在有界時間內完成，結果可能無法確認</source>
        <translation>Zorvik ended its temporary power holds; the lock request finishes within its time limit, and its result may not be known</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>鎖定要求因未預期的錯誤而失敗</source>
        <translation>The lock request failed with an unexpected error</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>結束「暫時離開」：</source>
        <translation>Ending the privacy break: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>還原螢幕設定：</source>
        <translation>Restoring the screen setting: </translation>
    </message>
</context>
<context>
    <name>PulseAudioOutputMuteBackend</name>
    <message>
        <location filename="../src/platform/linux/PulseAudioOutputMuteBackend.cpp" line="+30"/>
        <source>找不到目前音訊輸出</source>
        <translation>No current audio output found</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>PulseAudio 錯誤 %1</source>
        <translation>PulseAudio error %1</translation>
    </message>
    <message>
        <location line="+71"/>
        <source>音訊輸出已切換</source>
        <translation>The audio output was switched</translation>
    </message>
</context>
<context>
    <name>RecoveryPrompt</name>
    <message>
        <location filename="../src/shell/RecoveryPrompt.cpp" line="+17"/>
        <source>稍後處理</source>
        <translation>Later</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>移到一旁</source>
        <translation>Move aside</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>紀錄的位置上是一個資料夾，不是檔案</source>
        <translation>Where the record should be there is a folder, not a file</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>紀錄的位置上不是一般檔案</source>
        <translation>Where the record should be there is something other than a regular file</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>紀錄是一個連結，但它指向的檔案不存在</source>
        <translation>The record is a link to a file that does not exist</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Zorvik 沒有讀取這份紀錄的權限</source>
        <translation>Zorvik has no permission to read this record</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>讀取這份紀錄時發生錯誤</source>
        <translation>An error occurred while reading this record</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>桌面圖示仍顯示</source>
        <translation>desktop icons still shown</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>桌面圖示仍隱藏</source>
        <translation>desktop icons still hidden</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>外觀仍為深色</source>
        <translation>appearance still dark</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>外觀仍為淺色</source>
        <translation>appearance still light</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>輸出仍靜音</source>
        <translation>output still muted</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>無法移開設定復原紀錄</source>
        <translation>Could not move the settings recovery record aside</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>無法清除設定復原紀錄</source>
        <translation>Could not clear the settings recovery record</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>部分設定仍需確認</source>
        <translation>Some settings still need checking</translation>
    </message>
    <message>
        <location line="+16"/>
        <location line="+8"/>
        <source>無法讀取上次的設定復原紀錄</source>
        <translation>Could not read the last run&apos;s settings recovery record</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>%1。Zorvik 不會依這份紀錄變更系統設定，也不會刪除它。請先自行檢查桌面圖示、深色／淺色模式與輸出靜音；之後可修正問題再重新開啟 Zorvik，或把紀錄移到一旁（仍留在同一個資料夾）</source>
        <translation>%1. Zorvik will not change any system setting from this record, nor delete it. Check the desktop icons, dark/light mode and output mute yourself first; then fix the problem and start Zorvik again, or move the record aside (it stays in the same folder).</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Zorvik 不會根據損壞的紀錄變更系統設定。請先自行檢查桌面圖示、深色／淺色模式與輸出靜音，確認後可清除這份紀錄</source>
        <translation>Zorvik will not change any system setting from a damaged record. Check the desktop icons, dark/light mode and output mute yourself first; then you can clear this record.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>清除紀錄</source>
        <translation>Clear the record</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>上次的設定可能尚未還原</source>
        <translation>Settings from the last run may not be restored yet</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Zorvik 只會還原仍維持在 Zorvik 所設狀態的項目；如果設定已被你或其他 App 改變，就不會覆蓋</source>
        <translation>Zorvik restores only what is still as Zorvik set it; a setting you or another app changed since is not overwritten.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>安全還原</source>
        <translation>Restore safely</translation>
    </message>
</context>
<context>
    <name>ReversibleSystemStateManager</name>
    <message>
        <location filename="../src/core/ReversibleSystemStateManager.cpp" line="+123"/>
        <source>桌面圖示已由使用者重新顯示，Zorvik 不再隱藏</source>
        <translation>You showed the desktop icons again; Zorvik no longer hides them</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>深色／淺色模式已由使用者變更，Zorvik 不再指定</source>
        <translation>You changed dark/light mode; Zorvik no longer sets it</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>隱藏桌面圖示：</source>
        <translation>Hide desktop icons: </translation>
    </message>
    <message>
        <location line="+6"/>
        <source>深色／淺色模式：</source>
        <translation>Dark/light mode: </translation>
    </message>
</context>
<context>
    <name>ScriptingObject</name>
    <message>
        <location filename="../src/app/ScriptingObject.cpp" line="+206"/>
        <source>咖啡廳模式執行 30、60、120 或 240 分鐘，不能是 %1</source>
        <translation>cafe mode runs for 30, 60, 120 or 240 minutes, not %1</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>咖啡廳模式已在執行，請先結束它</source>
        <translation>Cafe mode is already running; end it first</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>外觀只能是「light」或「dark」，不能是「%1」</source>
        <translation>the appearance is &quot;light&quot; or &quot;dark&quot;, not &quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>SharedModeVisualOwnership</name>
    <message>
        <location filename="../src/core/SharedModeVisualOwnership.cpp" line="+122"/>
        <source>工作模式外觀還原：</source>
        <translation>Restoring the work mode appearance: </translation>
    </message>
</context>
<context>
    <name>StateStore</name>
    <message>
        <location filename="../src/core/StateStore.cpp" line="+21"/>
        <source>此版本不包含 AI 離席模式</source>
        <translation>This version does not include Agent Away</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>此版本不包含截圖整理</source>
        <translation>This version does not include screenshot cleanup</translation>
    </message>
    <message>
        <location line="+198"/>
        <source>隱藏桌面圖示：</source>
        <translation>Hide desktop icons: </translation>
    </message>
    <message>
        <location line="+22"/>
        <location line="+22"/>
        <source>深色／淺色模式：</source>
        <translation>Dark/light mode: </translation>
    </message>
    <message>
        <location line="+18"/>
        <source>請先重試還原咖啡廳模式，再啟動簡報模式</source>
        <translation>Retry restoring cafe mode before starting presentation mode</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>簡報模式：</source>
        <translation>Presentation mode: </translation>
    </message>
    <message>
        <location line="+95"/>
        <source>請先重試還原簡報模式，再啟動咖啡廳模式</source>
        <translation>Retry restoring presentation mode before starting cafe mode</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>回來後請先點「我回來了」，再啟動咖啡廳模式</source>
        <translation>When you are back, press “I&apos;m back” before starting cafe mode</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>咖啡廳模式 — 需要重試還原</source>
        <translation>Cafe mode — restoring needs another try</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>咖啡廳模式 — 發生錯誤，請重試還原或結束模式</source>
        <translation>Cafe mode — something went wrong; retry restoring or end the mode</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>尚未啟動</source>
        <translation>Not started</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>咖啡廳模式 — 剩餘 %1 分 %2 秒</source>
        <translation>Cafe mode — %1 min %2 s left</translation>
    </message>
    <message>
        <location line="+4"/>
        <source> · 已暫停「螢幕保持亮著」</source>
        <translation> · “Keep screen on” paused</translation>
    </message>
</context>
<context>
    <name>StatusItemPresenter</name>
    <message>
        <location filename="../src/shell/StatusItemPresenter.cpp" line="+27"/>
        <source>咖啡廳模式</source>
        <translation>Cafe mode</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>簡報模式</source>
        <translation>Presentation mode</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>暫時離開</source>
        <translation>Privacy break</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>上次的設定尚未還原</source>
        <translation>Settings from the last run are not restored yet</translation>
    </message>
</context>
<context>
    <name>SystemWords</name>
    <message>
        <location filename="../src/core/SystemWords.cpp" line="+54"/>
        <source>鎖定螢幕</source>
        <translation>Lock screen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>鎖定螢幕，避免閒置睡眠</source>
        <translation>Locks the screen and prevents idle sleep</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>鎖定螢幕，避免閒置睡眠，讓背景工作繼續執行</source>
        <translation>Locks the screen and prevents idle sleep, so that background work goes on</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>無法確認「暫時離開」已鎖定螢幕</source>
        <translation>Could not confirm that the privacy break locked the screen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Zorvik 已還原自己暫時變更的電源狀態，請改用桌面的「鎖定螢幕」</source>
        <translation>Zorvik put back the power holds it took; use the desktop&apos;s own Lock Screen instead</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Zorvik 已結束這次「暫時離開」，但先前送出的鎖定要求可能仍已完成，請確認螢幕是否已鎖定</source>
        <translation>Zorvik ended this privacy break, but the lock request sent before may still have gone through; check whether the screen is locked</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>登入時自動開啟</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>關閉</source>
        <translation>Off</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>正在加入登入時自動開啟…</source>
        <translation>Adding Zorvik to the programs started at login…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>無法確認已加入自動啟動項目，請再試一次</source>
        <translation>Could not confirm that the autostart entry was added; please try again</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>請到桌面的「自動啟動」設定核准 Zorvik</source>
        <translation>Approve Zorvik in the desktop&apos;s Autostart settings</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>找不到 Zorvik 的自動啟動項目，可再試一次</source>
        <translation>The Zorvik autostart entry was not found; you can try again</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>這個桌面目前無法使用自動啟動項目</source>
        <translation>This desktop cannot use autostart entries now</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>登入時會自動開啟 Zorvik</source>
        <translation>Zorvik starts when you log in</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>請先安裝 Zorvik 套件，再從應用程式選單開啟 Zorvik</source>
        <translation>Install the Zorvik package first, then start Zorvik from the applications menu</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>把 Zorvik 加入桌面的自動啟動項目</source>
        <translation>Adds Zorvik to the desktop&apos;s autostart entries</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>請到桌面的藍牙設定</source>
        <translation>in the desktop&apos;s Bluetooth settings</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>請先在桌面的藍牙設定連上已選擇的耳機</source>
        <translation>Connect the selected headphones in the desktop&apos;s Bluetooth settings first</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>螢幕保持亮著</source>
        <translation>Keep screen on</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>背景工作不中斷</source>
        <translation>Keep working in the background</translation>
    </message>
    <message>
        <location filename="../src/core/SystemWords.h" line="+49"/>
        <source>無法啟用%1</source>
        <translation>Could not turn on “%1”</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>無法關閉%1</source>
        <translation>Could not turn off “%1”</translation>
    </message>
</context>
<context>
    <name>SystemWordsMac</name>
    <message>
        <location filename="../src/core/SystemWords.cpp" line="-73"/>
        <source>鎖定 Mac</source>
        <translation>Lock Mac</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>鎖定 Mac，避免閒置睡眠</source>
        <translation>Locks the Mac and prevents idle sleep</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>鎖定 Mac，避免閒置睡眠，讓背景工作繼續執行</source>
        <translation>Locks the Mac and prevents idle sleep, so that background work goes on</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>無法確認「暫時離開」已鎖定 Mac</source>
        <translation>Could not confirm that the privacy break locked the Mac</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Zorvik 已還原自己暫時變更的電源狀態，請改用 Apple 選單的「鎖定螢幕」</source>
        <translation>Zorvik put back the power holds it took; use Lock Screen in the Apple menu instead</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Zorvik 已結束這次「暫時離開」，但先前送出的鎖定要求可能仍已完成，請確認 Mac 是否已鎖定</source>
        <translation>Zorvik ended this privacy break, but the lock request sent before may still have gone through; check whether the Mac is locked</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>登入 Mac 時自動開啟</source>
        <translation>Open at Mac login</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>正在向 macOS 啟用登入 Mac 時自動開啟…</source>
        <translation>Asking macOS to open Zorvik at login…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>macOS 尚未確認登入項目已啟用，請再試一次</source>
        <translation>macOS has not confirmed the login item; please try again</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>請到「系統設定 &gt; 一般 &gt; 登入項目」核准 Zorvik</source>
        <translation>Approve Zorvik in System Settings &gt; General &gt; Login Items</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>macOS 找不到登入項目，可再試一次</source>
        <translation>macOS cannot find the login item; you can try again</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>這台 Mac 目前無法使用登入項目</source>
        <translation>This Mac cannot use login items now</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>登入 Mac 時會自動開啟選單列工具</source>
        <translation>The menu bar tool opens when you log in to the Mac</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>請將已簽署的 Zorvik 移到「應用程式」後再開啟</source>
        <translation>Move the signed Zorvik to Applications, then open it</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>向 macOS 註冊 Zorvik 登入項目</source>
        <translation>Registers Zorvik as a macOS login item</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>請到 macOS 藍牙設定</source>
        <translation>in the macOS Bluetooth settings</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>請先在 macOS 連上已選擇的耳機</source>
        <translation>Connect the selected headphones in macOS first</translation>
    </message>
</context>
<context>
    <name>ToggleSwitch</name>
    <message>
        <location filename="../src/app/panel/PanelControls.cpp" line="-173"/>
        <source>開啟</source>
        <translation>on</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>關閉</source>
        <translation>off</translation>
    </message>
</context>
<context>
    <name>TrayMenu</name>
    <message>
        <location filename="../src/app/TrayMenu.cpp" line="+14"/>
        <source>開啟控制面板</source>
        <translation>Open the panel</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>結束 Zorvik</source>
        <translation>Quit Zorvik</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>結束咖啡廳模式</source>
        <translation>End cafe mode</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>開始咖啡廳模式</source>
        <translation>Start cafe mode</translation>
    </message>
</context>
<context>
    <name>UPowerLowPowerBackend</name>
    <message>
        <location filename="../src/platform/linux/UPowerLowPowerBackend.cpp" line="+17"/>
        <source>無法讀取目前電源來源</source>
        <translation>Could not read the current power source</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>切換需要管理員授權；目前尚未安裝或核准權限元件</source>
        <translation>Switching needs an administrator&apos;s authorization; the helper for it is not installed or approved</translation>
    </message>
</context>
<context>
    <name>WorkModesPanelState</name>
    <message>
        <location filename="../src/core/WorkModesPanelState.cpp" line="+19"/>
        <source>我回來了</source>
        <translation>I&apos;m back</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>正在等待鎖定要求…</source>
        <translation>Waiting for the lock request…</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>鎖定要求已完成；離開前請確認鎖定畫面，解鎖後可按「我回來了」</source>
        <translation>The lock request went through; check the lock screen before you leave, and press “I&apos;m back” after unlocking</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>需要還原暫時狀態</source>
        <translation>Temporary changes need restoring</translation>
    </message>
</context>
</TS>

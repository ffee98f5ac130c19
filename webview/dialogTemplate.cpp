// The alert page. It declares UTF-8 so that messages holding non-ASCII bytes
// (paths with accents, say) are shown as written. "$$replace" marks the message.
// The message keeps its line breaks, wraps words that do not fit a line (long paths)
// and scrolls inside its own box, which always ends above the buttons.
#include "WebViewDialog.h"

// The raw-string delimiter ALERT lets the page keep its quotes unescaped. Each button calls
// window.external.invoke, which the bridge defines in every page and forwards to the handler bound
// under the same text; show binds both 'conferma' and 'annulla' to dismiss, so either one closes
// the window. The single $$replace sits inside the text box, where fillTemplate puts the escaped
// message. The alert box is 685 by 162 pixels, 20 less each way than the 705 by 182 content size
// the dialog asks for.
const char* dialogTemplate1 = R"ALERT(<html>
<head>
<meta charset="utf-8">
<style>
.cg_alert { display: inline-block; vertical-align: middle; text-align: left; width: 685px; height: 162px; background-color: #f5f5f5; }
.cg_alert_image { display: inline-block; vertical-align: middle; margin: 40px 18px 0px 48px; height: 50px; width: 50px; }
.cg_alert_alertTxt { display: inline-block; vertical-align: middle; max-width: 500px; max-height: 50px; margin-top: 40px; color: #444444; font-size: 16px; overflow-y: auto; overflow-x: hidden; white-space: pre-wrap; overflow-wrap: anywhere; word-break: break-word; }
.cg_alert_ButtonsContainer { text-align: center; margin: 10px 0px 20px 0px; }
.cg_alert_button { min-width: 117px; height: 40px; margin: 0px 10px; padding: 0px 10px; }
.cg-button { border: #3498db; box-shadow: 0px 2px 0px rgba(0, 0, 0, 0.58); border-radius: 3px; background-image: linear-gradient(180deg, #148fee 0%, #2971ae 100%); color: #ffffff; font-size: 16px; font-weight: 700; text-transform: uppercase; }
.cg-button:hover { box-shadow: 0px 2px 0px rgba(0, 0, 0, 0.58); border-radius: 3px; background-image: linear-gradient(180deg, #2971ae 0%, #148fee 100%); cursor: pointer; text-decoration: none; }
.cg-button:disabled { background-image: linear-gradient(180deg, #c9c9c9 0%, #b5b5b5 100%); box-shadow: none; }
.cg-button:focus { box-shadow: 0px 2px 0px rgba(0, 0, 0, 0.58); border-radius: 3px; border: 2px solid #aedcff; background-image: linear-gradient(180deg, #0e5185 0%, #0e5185 100%); outline: none; }
.cg-button-secondary { box-shadow: 0px 2px 0px rgba(0, 0, 0, 0.58); border-radius: 3px; border: 2px solid #1474bd; background-color: #ffffff; color: #1474bd; font-size: 14px; font-weight: 700; text-transform: uppercase; padding-top: 3px; }
.cg-button-secondary:hover { box-shadow: 0px 2px 0px rgba(0, 0, 0, 0.58); border: 2px solid #1474bd; background-color: #f8f8f8; cursor: pointer; }
.cg-button-secondary:focus { box-shadow: 0px 2px 0px rgba(0, 0, 0, 0.58); border: 2px solid #aedcff; background-color: #f5f5f5; outline: none; }
.cg-button-secondary:disabled { border: 2px solid #9b9b9b; background-color: #ebebeb; color: #9b9b9b; box-shadow: none; }
</style>
</head>
<body>
<div class="cg_alert" id="idAlert_alert">
<div id="idAlert_alertContentContainer">
<img class="cg_alert_image" id="idAlert_image" src="data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHdpZHRoPSIyNiIgaGVpZ2h0PSIyNiIgdmlld0JveD0iMCAwIDI2IDI2Ij48Y2lyY2xlIGN4PSIxMyIgY3k9IjEzIiByPSIxMyIgZmlsbD0iIzE0NzRiZCIvPjxsaW5lIHgxPSIxMyIgeTE9IjEzLjAwNSIgeDI9IjEzIiB5Mj0iMTYuNTMzIiBzdHJva2U9IiNmZmZmZmYiIHN0cm9rZS13aWR0aD0iMiIgc3Ryb2tlLWxpbmVjYXA9InJvdW5kIi8+PGxpbmUgeDE9IjEzIiB5MT0iOS44MjQiIHgyPSIxMyIgeTI9IjkuOTc1IiBzdHJva2U9IiNmZmZmZmYiIHN0cm9rZS13aWR0aD0iMiIgc3Ryb2tlLWxpbmVjYXA9InJvdW5kIi8+PC9zdmc+">
<div class="cg_alert_alertTxt" id="idAlert_alertTxt">$$replace</div>
<div class="cg_alert_ButtonsContainer" id="idAlert_alertButtonsContainer">
<button class="cg_alert_button cg-button" id="idAlert_alertPrimaryBtn" onclick="window.external.invoke('conferma')">Conferma</button>
<button class="cg-button-secondary cg_alert_button" id="idAlert_alertSecondaryBtn" onclick="window.external.invoke('annulla')">Annulla</button>
</div>
</div>
</div>
</body>
</html>
)ALERT";

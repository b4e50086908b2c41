<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="it">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>Informazioni su %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CDalmoDlg</name>
    <message>
        <source>Chiamate</source>
        <translation>Calls</translation>
    </message>
    <message>
        <source>Unified communication</source>
        <translation>Unified communication</translation>
    </message>
    <message>
        <source>Chiudi</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Riduci a icona</source>
        <translation>Minimise</translation>
    </message>
    <message>
        <source>Non disturbare</source>
        <translation>Do not disturb</translation>
    </message>
    <message>
        <source>&amp;attivato</source>
        <translation>&amp;on</translation>
    </message>
    <message>
        <source>&amp;disattivato</source>
        <translation>o&amp;ff</translation>
    </message>
    <message>
        <source>Modo</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Invio numero</source>
        <translation>Number sending</translation>
    </message>
    <message>
        <source>abilitato</source>
        <translation>enabled</translation>
    </message>
    <message>
        <source>non abilitato</source>
        <translation>disabled</translation>
    </message>
    <message>
        <source>disponibilità</source>
        <translation>availability</translation>
    </message>
    <message>
        <source>contattabile</source>
        <translation>reachable</translation>
    </message>
    <message>
        <source>contattabile su numero</source>
        <translation>reachable on a number</translation>
    </message>
    <message>
        <source>messaggio di risposta</source>
        <translation>answer message</translation>
    </message>
    <message>
        <source>&amp;Barra servizi</source>
        <translation>&amp;Service bar</translation>
    </message>
    <message>
        <source>&amp;Elenco telefonico</source>
        <translation>&amp;Directory</translation>
    </message>
    <message>
        <source>&amp;Numeri brevi personali</source>
        <translation>&amp;Personal speed dials</translation>
    </message>
    <message>
        <source>&amp;Tasti programmabili</source>
        <translation>Programmable &amp;keys</translation>
    </message>
    <message>
        <source>Gestione c&amp;hiamate</source>
        <translation>Missed c&amp;alls</translation>
    </message>
    <message>
        <source>&amp;Coda chiamate</source>
        <translation>Call &amp;queue</translation>
    </message>
    <message>
        <source>&amp;Documentazione addebiti</source>
        <translation>&amp;Charge documentation</translation>
    </message>
    <message>
        <source>Per interno</source>
        <translation>By extension</translation>
    </message>
    <message>
        <source>Per codice</source>
        <translation>By account code</translation>
    </message>
    <message>
        <source>&amp;Stato camere</source>
        <translation>&amp;Room status</translation>
    </message>
    <message>
        <source>&amp;Gestione gruppi</source>
        <translation>&amp;Groups</translation>
    </message>
    <message>
        <source>C&amp;onfigurazione tastiera</source>
        <translation>K&amp;eyboard configuration</translation>
    </message>
    <message>
        <source>&amp;Preferenze...</source>
        <translation>P&amp;references...</translation>
    </message>
    <message>
        <source>&amp;Informazioni su ...</source>
        <translation>&amp;About ...</translation>
    </message>
</context>
<context>
    <name>CDial</name>
    <message>
        <source>Seleziona</source>
        <translation>Dial</translation>
    </message>
    <message>
        <source>&amp;Numero:</source>
        <translation>&amp;Number:</translation>
    </message>
    <message>
        <source>&amp;Prefisso:</source>
        <translation>&amp;Prefix:</translation>
    </message>
    <message>
        <source>Invia</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CPassword</name>
    <message>
        <source>Phone</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>Password di impostazione parametri</source>
        <translation>Settings password</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CPrefDlg</name>
    <message>
        <source>Preferenze</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>Non portare in primo piano al ricevimento di una chiamata</source>
        <translation>Do not bring to the front when a call comes in</translation>
    </message>
    <message>
        <source>Livello suonerie</source>
        <translation>Ring volume</translation>
    </message>
    <message>
        <source>basso</source>
        <translation>low</translation>
    </message>
    <message>
        <source>medio</source>
        <translation>medium</translation>
    </message>
    <message>
        <source>alto</source>
        <translation>high</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CSettingsDlg</name>
    <message>
        <source>Configura la connessione al centralino</source>
        <translation>Configure the connection to the PBX</translation>
    </message>
    <message>
        <source>Connetti utilizzando:</source>
        <translation>Connect using:</translation>
    </message>
    <message>
        <source>Connetti a indirizzo IP su connessione già attiva</source>
        <translation>Connect to an IP address over an active connection</translation>
    </message>
    <message>
        <source>Connetti tramite periferica di accesso remoto</source>
        <translation>Connect through a remote access device</translation>
    </message>
    <message>
        <source>Indirizzo IP:</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>Periferica:</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>Porta:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Porta RTP:</source>
        <translation>RTP port:</translation>
    </message>
    <message>
        <source>%1 il valore memorizzato &quot;%2&quot; non è una porta valida (1-65535): si usa %3.</source>
        <translation>%1 the stored value &quot;%2&quot; is not a valid port (1-65535): %3 is used.</translation>
    </message>
    <message>
        <source>Valori memorizzati non utilizzabili</source>
        <translation>Stored values that cannot be used</translation>
    </message>
    <message>
        <source>RTP simmetrico:</source>
        <translation>Symmetric RTP:</translation>
    </message>
    <message>
        <source>Cancellazione eco:</source>
        <translation>Echo cancellation:</translation>
    </message>
    <message>
        <source>Soppressione silenzio:</source>
        <translation>Silence suppression:</translation>
    </message>
    <message>
        <source>Codec:</source>
        <translation>Codec:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>AudioStatusLine</name>
    <message>
        <source>Stato dell&apos;audio</source>
        <translation>Sound status</translation>
    </message>
</context>
<context>
    <name>CSpeakersDlg</name>
    <message>
        <source>Imposta i dispositivi audio</source>
        <translation>Set audio devices</translation>
    </message>
    <message>
        <source>Dispositivo di registrazione</source>
        <translation>Recording device</translation>
    </message>
    <message>
        <source>Dispositivo di riproduzione</source>
        <translation>Playback device</translation>
    </message>
    <message>
        <source>Predefinito (%1)</source>
        <translation>Default (%1)</translation>
    </message>
    <message>
        <source>Predefinito</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>%1 - in uso</source>
        <translation>%1 - in use</translation>
    </message>
    <message>
        <source>Il microfono delle telefonate. In uso: %1</source>
        <translation>The microphone for calls. In use: %1</translation>
    </message>
    <message>
        <source>L&apos;altoparlante delle telefonate. In uso: %1</source>
        <translation>The loudspeaker for calls. In use: %1</translation>
    </message>
    <message>
        <source>Usa i dispositivi scelti dalla prossima telefonata</source>
        <translation>Uses the chosen devices from the next call</translation>
    </message>
    <message>
        <source>Chiude senza cambiare i dispositivi</source>
        <translation>Closes without changing the devices</translation>
    </message>
    <message>
        <source>Il microfono e l&apos;altoparlante usati per le telefonate</source>
        <translation>The microphone and loudspeaker used for calls</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CUcTextDlg</name>
    <message>
        <source>Numero di telefono</source>
        <translation>Phone number</translation>
    </message>
    <message>
        <source>&amp;Numero:</source>
        <translation>&amp;Number:</translation>
    </message>
    <message>
        <source>Messaggio di risposta</source>
        <translation>Answer message</translation>
    </message>
    <message>
        <source>&amp;Messaggio:</source>
        <translation>&amp;Message:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CWarningDlg</name>
    <message>
        <source>Caduta del collegamento con il sistema</source>
        <translation>Connection to the system lost</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CWelcomeDlg</name>
    <message>
        <source>Benvenuti in Zyphone!!!</source>
        <translation>Welcome to Zyphone!!!</translation>
    </message>
    <message>
        <source>Interno</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Entra...</source>
        <translation>Log in...</translation>
    </message>
    <message>
        <source>Connessione...</source>
        <translation>Connection...</translation>
    </message>
    <message>
        <source>Cornetta...</source>
        <translation>Handset...</translation>
    </message>
    <message>
        <source>Impostazioni...</source>
        <translation>Settings...</translation>
    </message>
    <message>
        <source>Lingua</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Italiano</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>Inglese</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Versione:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Interrompe il collegamento in corso; senza collegamento in corso chiude la finestra</source>
        <translation>Stops the connection in progress; with none in progress, closes the window</translation>
    </message>
    <message>
        <source>Stato della connessione</source>
        <translation>Connection status</translation>
    </message>
</context>
<context>
    <name>CDisplay</name>
    <message>
        <source>Display</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>Le 12 righe del display del centralino; le cifre scelgono una riga di menu, Ctrl+D apre la selezione del numero</source>
        <translation>The 12 lines of the PBX display; digits choose a menu line, Ctrl+D opens number selection</translation>
    </message>
</context>
<context>
    <name>CPhoneButton</name>
    <message>
        <source>Tasto del tastierino</source>
        <translation>Keypad key</translation>
    </message>
    <message>
        <source>Tasto funzione</source>
        <translation>Function key</translation>
    </message>
    <message>
        <source>Tasto di chiamata</source>
        <translation>Call key</translation>
    </message>
    <message>
        <source>Tasto di fine chiamata</source>
        <translation>Hang-up key</translation>
    </message>
    <message>
        <source>Tasto di navigazione</source>
        <translation>Navigation key</translation>
    </message>
    <message>
        <source>Pulsante della finestra</source>
        <translation>Window button</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>spia accesa</source>
        <translation>lamp on</translation>
    </message>
    <message>
        <source>spia spenta</source>
        <translation>lamp off</translation>
    </message>
    <message>
        <source>tasto %1</source>
        <translation>key %1</translation>
    </message>
</context>
<context>
    <name>IpAddressWidget</name>
    <message>
        <source>Indirizzo IP, parte %1 di 4</source>
        <translation>IP address, part %1 of 4</translation>
    </message>
    <message>
        <source>Un numero da 0 a 255</source>
        <translation>A number from 0 to 255</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>Sì</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CallTimerWidget</name>
    <message>
        <source>Durata chiamata e livelli audio</source>
        <translation>Call duration and audio levels</translation>
    </message>
    <message>
        <source>Durata chiamata</source>
        <translation>Call duration</translation>
    </message>
    <message>
        <source>Chiamata in corso da %1</source>
        <translation>Call in progress for %1</translation>
    </message>
    <message>
        <source>Ultima chiamata: %1</source>
        <translation>Last call: %1</translation>
    </message>
    <message>
        <source>Audio inviato</source>
        <translation>Audio sent</translation>
    </message>
    <message>
        <source>Microfono escluso</source>
        <translation>Microphone muted</translation>
    </message>
    <message>
        <source>Acceso mentre la voce parte verso il chiamato</source>
        <translation>Lit while your voice goes to the other party</translation>
    </message>
    <message>
        <source>Audio ricevuto</source>
        <translation>Audio received</translation>
    </message>
    <message>
        <source>Acceso mentre arriva la voce del chiamato</source>
        <translation>Lit while the other party&apos;s voice arrives</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Rispondi</source>
        <translation>Answer</translation>
    </message>
    <message>
        <source>Mostra il telefono</source>
        <translation>Show the phone</translation>
    </message>
    <message>
        <source>Non disturbare</source>
        <translation>Do not disturb</translation>
    </message>
    <message>
        <source>Esci</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>DirectoryPanel</name>
    <message>
        <source>Elenco telefonico</source>
        <translation>Directory</translation>
    </message>
    <message>
        <source>Numeri brevi personali</source>
        <translation>Personal speed dials</translation>
    </message>
    <message>
        <source>File di testo - comma separated values (*.csv)</source>
        <translation>Text files - comma separated values (*.csv)</translation>
    </message>
    <message>
        <source>Esporta file di testo</source>
        <translation>Export text file</translation>
    </message>
    <message>
        <source>Importa file di testo</source>
        <translation>Import text file</translation>
    </message>
    <message>
        <source>Elenco delle voci con i filtri per colonna e i comandi</source>
        <translation>The entries, with a filter per column and the commands</translation>
    </message>
    <message>
        <source>Per numero breve</source>
        <translation>By short number</translation>
    </message>
    <message>
        <source>Per nome</source>
        <translation>By name</translation>
    </message>
    <message>
        <source>Per numero</source>
        <translation>By number</translation>
    </message>
    <message>
        <source>Per area</source>
        <translation>By area</translation>
    </message>
    <message>
        <source>Mostra solo le voci che cominciano con il testo scritto</source>
        <translation>Shows only the entries that begin with the text typed</translation>
    </message>
    <message>
        <source>Svuota il filtro</source>
        <translation>Clear the filter</translation>
    </message>
    <message>
        <source>Svuota il campo e mostra di nuovo tutte le voci</source>
        <translation>Empties the field and shows every entry again</translation>
    </message>
    <message>
        <source>Invio chiama la voce scelta, Canc la cancella, Ctrl+1 a Ctrl+%1 ordinano per colonna</source>
        <translation>Enter dials the selected entry, Delete removes it, Ctrl+1 to Ctrl+%1 sort by column</translation>
    </message>
    <message>
        <source>Nuovo</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Aggiunge una voce</source>
        <translation>Adds an entry</translation>
    </message>
    <message>
        <source>Modifica</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Modifica la voce scelta</source>
        <translation>Edits the selected entry</translation>
    </message>
    <message>
        <source>Importa...</source>
        <translation>Import...</translation>
    </message>
    <message>
        <source>Legge le voci da un file di testo</source>
        <translation>Reads entries from a text file</translation>
    </message>
    <message>
        <source>Esporta...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>Scrive le voci in un file di testo</source>
        <translation>Writes the entries to a text file</translation>
    </message>
    <message>
        <source>Stampa...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>Stampa le voci mostrate</source>
        <translation>Prints the entries shown</translation>
    </message>
</context>
<context>
    <name>CPbNumber</name>
    <message>
        <source>Aggiungi numero all&apos;agenda</source>
        <translation>Add number to the directory</translation>
    </message>
    <message>
        <source>Modifica numero in agenda</source>
        <translation>Edit number in the directory</translation>
    </message>
    <message>
        <source>Numero &amp;breve:</source>
        <translation>&amp;Short number:</translation>
    </message>
    <message>
        <source>Numero breve</source>
        <translation>Short number</translation>
    </message>
    <message>
        <source>Al massimo %1 cifre; il prefisso è a sinistra</source>
        <translation>At most %1 digits; the prefix is on the left</translation>
    </message>
    <message>
        <source>Prefisso</source>
        <translation>Prefix</translation>
    </message>
    <message>
        <source>Il prefisso che precede il numero breve</source>
        <translation>The prefix that precedes the short number</translation>
    </message>
    <message>
        <source>&amp;Nome:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Il nome mostrato nell&apos;agenda</source>
        <translation>The name shown in the directory</translation>
    </message>
    <message>
        <source>Numero di &amp;telefono:</source>
        <translation>&amp;Telephone number:</translation>
    </message>
    <message>
        <source>Numero di telefono</source>
        <translation>Telephone number</translation>
    </message>
    <message>
        <source>Il numero chiamato dal numero breve</source>
        <translation>The number the short number calls</translation>
    </message>
    <message>
        <source>&amp;Area:</source>
        <translation>&amp;Area:</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>L&apos;area della voce, da 1 a 16</source>
        <translation>The entry&apos;s area, 1 to 16</translation>
    </message>
    <message>
        <source>Non usata nei numeri brevi personali</source>
        <translation>Not used in personal speed dials</translation>
    </message>
    <message>
        <source>Instradamento</source>
        <translation>Routing</translation>
    </message>
    <message>
        <source>di default</source>
        <translation>default</translation>
    </message>
    <message>
        <source>nessuno</source>
        <translation>none</translation>
    </message>
    <message>
        <source>fascio selezionato</source>
        <translation>selected route</translation>
    </message>
    <message>
        <source>linea selezionata</source>
        <translation>selected line</translation>
    </message>
    <message>
        <source>Instradamento della chiamata</source>
        <translation>How the call is routed</translation>
    </message>
    <message>
        <source>Fasci</source>
        <translation>Routes</translation>
    </message>
    <message>
        <source>Il fascio usato con &quot;fascio selezionato&quot;</source>
        <translation>The route used with &quot;selected route&quot;</translation>
    </message>
    <message>
        <source>Linee</source>
        <translation>Lines</translation>
    </message>
    <message>
        <source>La linea usata con &quot;linea selezionata&quot;</source>
        <translation>The line used with &quot;selected line&quot;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Scrive la voce nel sistema</source>
        <translation>Writes the entry to the PBX</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Chiude senza cambiare l&apos;agenda</source>
        <translation>Closes without changing the directory</translation>
    </message>
</context>
<context>
    <name>CImport</name>
    <message>
        <source>Importa agenda da file di testo</source>
        <translation>Import directory from text file</translation>
    </message>
    <message>
        <source>Scegliere il &amp;separatore utilizzato</source>
        <translation>Choose the &amp;separator used</translation>
    </message>
    <message>
        <source>Virgola</source>
        <translation>Comma</translation>
    </message>
    <message>
        <source>Punto e virgola</source>
        <translation>Semicolon</translation>
    </message>
    <message>
        <source>Separatore</source>
        <translation>Separator</translation>
    </message>
    <message>
        <source>Il carattere che separa i campi nel file</source>
        <translation>The character that separates the fields in the file</translation>
    </message>
    <message>
        <source>Utilizza la prima riga del file come intestazione</source>
        <translation>Use the first line of the file as header</translation>
    </message>
    <message>
        <source>La prima riga dà i nomi dei campi e non è importata</source>
        <translation>The first line names the fields and is not imported</translation>
    </message>
    <message>
        <source>Agenda</source>
        <translation>Directory</translation>
    </message>
    <message>
        <source>Sovrascrivi agenda</source>
        <translation>Overwrite directory</translation>
    </message>
    <message>
        <source>Cancella le voci presenti prima di importare</source>
        <translation>Deletes the existing entries before importing</translation>
    </message>
    <message>
        <source>Aggiorna agenda</source>
        <translation>Update directory</translation>
    </message>
    <message>
        <source>Aggiunge le voci del file a quelle presenti</source>
        <translation>Adds the file&apos;s entries to the existing ones</translation>
    </message>
    <message>
        <source>Genera automaticamente un numero breve</source>
        <translation>Generate a short number automatically</translation>
    </message>
    <message>
        <source>Numera le voci da 0 in poi; solo sovrascrivendo l&apos;agenda</source>
        <translation>Numbers the entries from 0 on; only when overwriting the directory</translation>
    </message>
    <message>
        <source>Scegliere su quali campi del file di testo mappare le seguenti informazioni</source>
        <translation>Choose the fields of the text file to map the following information from</translation>
    </message>
    <message>
        <source>Numero breve</source>
        <translation>Short number</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Numero di telefono</source>
        <translation>Telephone number</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>Il campo del file da cui prelevare: %1</source>
        <translation>The file&apos;s field to take it from: %1</translation>
    </message>
    <message>
        <source>Da scegliere anche per i numeri brevi personali, che non lo usano</source>
        <translation>To be chosen for personal speed dials too, which do not use it</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Importa il file con queste scelte</source>
        <translation>Imports the file with these choices</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Chiude senza importare</source>
        <translation>Closes without importing</translation>
    </message>
</context>
<context>
    <name>CPcalsDlg</name>
    <message>
        <source>Chiamate perse</source>
        <translation>Missed calls</translation>
    </message>
    <message>
        <source>Chiamate ricevute</source>
        <translation>Received calls</translation>
    </message>
    <message>
        <source>Chiamate effettuate</source>
        <translation>Made calls</translation>
    </message>
    <message>
        <source>Mostra le chiamate perse</source>
        <translation>Show the missed calls</translation>
    </message>
    <message>
        <source>Mostra le chiamate ricevute</source>
        <translation>Show the received calls</translation>
    </message>
    <message>
        <source>Mostra le chiamate effettuate</source>
        <translation>Show the made calls</translation>
    </message>
    <message>
        <source>Lista espansa</source>
        <translation>Expanded list</translation>
    </message>
    <message>
        <source>Una riga per ogni chiamata invece di una per numero</source>
        <translation>One row for every call instead of one per number</translation>
    </message>
    <message>
        <source>Cancella...</source>
        <translation>Delete...</translation>
    </message>
    <message>
        <source>Cancella</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Cancella tutte le chiamate memorizzate</source>
        <translation>Delete all the stored calls</translation>
    </message>
    <message>
        <source>Stampa...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>Stampa</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Stampa la lista delle chiamate</source>
        <translation>Print the call list</translation>
    </message>
    <message>
        <source>Invio richiama il numero della riga; un clic su un&apos;intestazione ordina</source>
        <translation>Enter calls the row&apos;s number back; a click on a header sorts</translation>
    </message>
</context>
<context>
    <name>CPaccsDlg</name>
    <message>
        <source>Configurazione tastiera</source>
        <translation>Keyboard configuration</translation>
    </message>
    <message>
        <source>Invio o F2 sceglie modificatore o tasto della cella; Canc toglie la scorciatoia</source>
        <translation>Enter or F2 chooses the modifier or key of the cell; Delete removes the shortcut</translation>
    </message>
    <message>
        <source>Applica</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Salva le scorciatoie e le rende attive</source>
        <translation>Saves the shortcuts and makes them active</translation>
    </message>
    <message>
        <source>Chiudi</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>CPkeysDlg</name>
    <message>
        <source>Tasti programmabili</source>
        <translation>Programmable keys</translation>
    </message>
    <message>
        <source>Ridimensiona</source>
        <translation>Resize</translation>
    </message>
    <message>
        <source>Invio o doppio clic preme il tasto; il tasto menu apre il menu della camera o dell&apos;interno</source>
        <translation>Enter or a double click presses the key; the menu key opens the room or extension menu</translation>
    </message>
    <message>
        <source>Visualizzazione modo hotel</source>
        <translation>Hotel view</translation>
    </message>
    <message>
        <source>Mostra solo i tasti delle camere con il loro stato</source>
        <translation>Shows only the room keys with their state</translation>
    </message>
</context>
<context>
    <name>CallListModel</name>
    <message>
        <source>Chiamata persa</source>
        <translation>Missed call</translation>
    </message>
    <message>
        <source>Chiamata ricevuta</source>
        <translation>Received call</translation>
    </message>
    <message>
        <source>Chiamata effettuata</source>
        <translation>Made call</translation>
    </message>
</context>
<context>
    <name>CChooseExt</name>
    <message>
        <source>Seleziona gli interni</source>
        <translation>Select extensions</translation>
    </message>
    <message>
        <source>&amp;Disponibili:</source>
        <translation>&amp;Available:</translation>
    </message>
    <message>
        <source>S&amp;celti:</source>
        <translation>C&amp;hosen:</translation>
    </message>
    <message>
        <source>Disponibili</source>
        <translation>Available</translation>
    </message>
    <message>
        <source>Invio sposta le righe scelte nella lista a destra</source>
        <translation>Enter moves the selected rows to the list on the right</translation>
    </message>
    <message>
        <source>Scelti</source>
        <translation>Chosen</translation>
    </message>
    <message>
        <source>Invio riporta le righe scelte nella lista a sinistra</source>
        <translation>Enter moves the selected rows back to the list on the left</translation>
    </message>
    <message>
        <source>&amp;Aggiungi -&gt;</source>
        <translation>&amp;Add -&gt;</translation>
    </message>
    <message>
        <source>Aggiungi</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Sposta le righe selezionate nella lista di destra</source>
        <translation>Moves the selected rows to the list on the right</translation>
    </message>
    <message>
        <source>&lt;- &amp;Rimuovi</source>
        <translation>&lt;- &amp;Remove</translation>
    </message>
    <message>
        <source>Rimuovi</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Riporta le righe selezionate nella lista di sinistra</source>
        <translation>Moves the selected rows back to the list on the left</translation>
    </message>
    <message>
        <source>A&amp;zzera i dati dopo la lettura</source>
        <translation>&amp;Clear the data after reading</translation>
    </message>
    <message>
        <source>Azzera i dati dopo la lettura</source>
        <translation>Clear the data after reading</translation>
    </message>
    <message>
        <source>Il sistema cancella i dati letti</source>
        <translation>The system deletes the data it has sent</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CChooseAcc</name>
    <message>
        <source>Seleziona i codici conto</source>
        <translation>Select account codes</translation>
    </message>
    <message>
        <source>C&amp;odice conto:</source>
        <translation>Account c&amp;ode:</translation>
    </message>
    <message>
        <source>Codice conto</source>
        <translation>Account code</translation>
    </message>
    <message>
        <source>Un numero da 0 a 65535; Invio lo aggiunge alla lista</source>
        <translation>A number from 0 to 65535; Enter adds it to the list</translation>
    </message>
    <message>
        <source>Codici &amp;scelti:</source>
        <translation>&amp;Chosen codes:</translation>
    </message>
    <message>
        <source>Codici scelti</source>
        <translation>Chosen codes</translation>
    </message>
    <message>
        <source>I codici conto di cui leggere gli addebiti</source>
        <translation>The account codes whose charges are read</translation>
    </message>
    <message>
        <source>&amp;Aggiungi -&gt;</source>
        <translation>&amp;Add -&gt;</translation>
    </message>
    <message>
        <source>Aggiungi</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Aggiunge il codice scritto alla lista</source>
        <translation>Adds the typed code to the list</translation>
    </message>
    <message>
        <source>&amp;Rimuovi</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>Rimuovi</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Toglie i codici selezionati dalla lista</source>
        <translation>Removes the selected codes from the list</translation>
    </message>
    <message>
        <source>A&amp;zzera i dati dopo la lettura</source>
        <translation>&amp;Clear the data after reading</translation>
    </message>
    <message>
        <source>Azzera i dati dopo la lettura</source>
        <translation>Clear the data after reading</translation>
    </message>
    <message>
        <source>Il sistema cancella i dati letti</source>
        <translation>The system deletes the data it has sent</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CChrgFilterDlg</name>
    <message>
        <source>Imposta filtro di visualizzazione</source>
        <translation>Set display filter</translation>
    </message>
    <message>
        <source>Soglia scatti</source>
        <translation>Pulse threshold</translation>
    </message>
    <message>
        <source>Prefissi</source>
        <translation>Prefixes</translation>
    </message>
    <message>
        <source>Numeri</source>
        <translation>Numbers</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Ora</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Codici</source>
        <translation>Codes</translation>
    </message>
    <message>
        <source>Add. ausiliari</source>
        <translation>Auxiliary charges</translation>
    </message>
    <message>
        <source>Chiamate</source>
        <translation>Calls</translation>
    </message>
    <message>
        <source>Filtra per numero di scatti</source>
        <translation>Filters by number of pulses</translation>
    </message>
    <message>
        <source>Filtra per prefisso del numero chiamato</source>
        <translation>Filters by prefix of the number called</translation>
    </message>
    <message>
        <source>Filtra per finale del numero chiamato</source>
        <translation>Filters by ending of the number called</translation>
    </message>
    <message>
        <source>Filtra per data</source>
        <translation>Filters by date</translation>
    </message>
    <message>
        <source>Filtra per ora del giorno</source>
        <translation>Filters by time of day</translation>
    </message>
    <message>
        <source>Filtra per codice conto</source>
        <translation>Filters by account code</translation>
    </message>
    <message>
        <source>Filtra gli addebiti e gli accrediti</source>
        <translation>Filters the charges and credits</translation>
    </message>
    <message>
        <source>Filtra per direzione della chiamata</source>
        <translation>Filters by direction of the call</translation>
    </message>
    <message>
        <source>Solo le</source>
        <translation>Only the</translation>
    </message>
    <message>
        <source>Con esclusione delle</source>
        <translation>Excluding the</translation>
    </message>
    <message>
        <source>Solo</source>
        <translation>Only</translation>
    </message>
    <message>
        <source>Con esclusione di</source>
        <translation>Excluding</translation>
    </message>
    <message>
        <source>Solo i</source>
        <translation>Only the</translation>
    </message>
    <message>
        <source>Con esclusione dei</source>
        <translation>Excluding the</translation>
    </message>
    <message>
        <source>Solo le uscenti</source>
        <translation>Outgoing only</translation>
    </message>
    <message>
        <source>Solo le entranti</source>
        <translation>Incoming only</translation>
    </message>
    <message>
        <source>Scelta per %1</source>
        <translation>Choice for %1</translation>
    </message>
    <message>
        <source>Un numero intero da 0 a 255</source>
        <translation>A whole number from 0 to 255</translation>
    </message>
    <message>
        <source>Prefissi separati da punto e virgola</source>
        <translation>Prefixes separated by semicolons</translation>
    </message>
    <message>
        <source>Finali di numero separati da punto e virgola</source>
        <translation>Number endings separated by semicolons</translation>
    </message>
    <message>
        <source>Codici conto separati da punto e virgola</source>
        <translation>Account codes separated by semicolons</translation>
    </message>
    <message>
        <source>Data iniziale</source>
        <translation>From date</translation>
    </message>
    <message>
        <source>Data finale</source>
        <translation>To date</translation>
    </message>
    <message>
        <source>Ora iniziale</source>
        <translation>From time</translation>
    </message>
    <message>
        <source>Ora finale</source>
        <translation>To time</translation>
    </message>
    <message>
        <source>A&amp;zzera filtro</source>
        <translation>&amp;Clear filter</translation>
    </message>
    <message>
        <source>Azzera filtro</source>
        <translation>Clear filter</translation>
    </message>
    <message>
        <source>Toglie tutte le condizioni</source>
        <translation>Removes every condition</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CPchrgDlg</name>
    <message>
        <source>Ctrl+S o un clic su un'intestazione ordina per la colonna</source>
        <translation>Ctrl+S or a click on a header sorts by the column</translation>
    </message>
    <message>
        <source>Totale &amp;scatti:</source>
        <translation>Total &amp;pulses:</translation>
    </message>
    <message>
        <source>Totale c&amp;osto:</source>
        <translation>Total c&amp;ost:</translation>
    </message>
    <message>
        <source>Totale scatti</source>
        <translation>Total pulses</translation>
    </message>
    <message>
        <source>Totale costo</source>
        <translation>Total cost</translation>
    </message>
    <message>
        <source>Imposta &amp;filtro</source>
        <translation>Set &amp;filter</translation>
    </message>
    <message>
        <source>Imposta filtro</source>
        <translation>Set filter</translation>
    </message>
    <message>
        <source>Sceglie quali addebiti mostrare</source>
        <translation>Chooses which charges are shown</translation>
    </message>
    <message>
        <source>&amp;Esporta...</source>
        <translation>&amp;Export...</translation>
    </message>
    <message>
        <source>Esporta</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Salva le righe in un file di testo</source>
        <translation>Saves the rows to a text file</translation>
    </message>
    <message>
        <source>S&amp;tampa...</source>
        <translation>P&amp;rint...</translation>
    </message>
    <message>
        <source>Stampa</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Stampa le righe con i totali</source>
        <translation>Prints the rows with the totals</translation>
    </message>
    <message>
        <source>&amp;Chiudi</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Chiudi</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>CProomDlg</name>
    <message>
        <source>Ctrl+S o un clic su un&apos;intestazione ordina per la colonna</source>
        <translation>Ctrl+S or a click on a header sorts by the column</translation>
    </message>
    <message>
        <source>&amp;Esporta...</source>
        <translation>&amp;Export...</translation>
    </message>
    <message>
        <source>Esporta</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Salva le righe in un file di testo</source>
        <translation>Saves the rows in a text file</translation>
    </message>
    <message>
        <source>S&amp;tampa...</source>
        <translation>&amp;Print...</translation>
    </message>
    <message>
        <source>Stampa</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Stampa le righe</source>
        <translation>Prints the rows</translation>
    </message>
    <message>
        <source>&amp;Chiudi</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Chiudi</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>RoomMenuRunner</name>
    <message>
        <source>Check in</source>
        <translation>Check in</translation>
    </message>
    <message>
        <source>Check out</source>
        <translation>Check out</translation>
    </message>
    <message>
        <source>Camera pronta</source>
        <translation>Room ready</translation>
    </message>
    <message>
        <source>Gruppo</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>Assegna addebito</source>
        <translation>Assign charge</translation>
    </message>
    <message>
        <source>Imposta sveglia</source>
        <translation>Set wake-up call</translation>
    </message>
    <message>
        <source>Stato camera</source>
        <translation>Room status</translation>
    </message>
    <message>
        <source>Addebiti</source>
        <translation>Charges</translation>
    </message>
    <message>
        <source>Menu camere</source>
        <translation>Room menu</translation>
    </message>
</context>
<context>
    <name>CPbNum</name>
    <message>
        <source>Aggiungi nome in elenco</source>
        <translation>Add name to the directory</translation>
    </message>
    <message>
        <source>Numero:</source>
        <translation>Number:</translation>
    </message>
    <message>
        <source>&amp;Nome:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>Numero</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Il numero del chiamante (sola lettura)</source>
        <translation>The caller&apos;s number (read-only)</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Il nome da aggiungere in elenco per questo numero</source>
        <translation>The name to add to the directory for this number</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Aggiunge il nome in elenco</source>
        <translation>Adds the name to the directory</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Chiude senza aggiungere il nome</source>
        <translation>Closes without adding the name</translation>
    </message>
</context>
<context>
    <name>CPmcalDlg</name>
    <message>
        <source>Stato del gestore chiamate: %1</source>
        <translation>Call handler state: %1</translation>
    </message>
    <message>
        <source>&amp;Gestione chiamate</source>
        <translation>&amp;Call handling</translation>
    </message>
    <message>
        <source>Gestione chiamate</source>
        <translation>Call handling</translation>
    </message>
    <message>
        <source>Richiama il numero</source>
        <translation>Calls the number back</translation>
    </message>
    <message>
        <source>&amp;Aggiungi in elenco</source>
        <translation>&amp;Add to directory</translation>
    </message>
    <message>
        <source>&amp;Elimina</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>Invio richiama il chiamante della riga, Canc elimina le righe scelte, il tasto menu apre i comandi</source>
        <translation>Enter calls the row&apos;s caller back, Delete deletes the chosen rows, the menu key opens the commands</translation>
    </message>
    <message>
        <source>0 nessuna lettura, 1 prima lettura, 2 il gestore chiamate è attivo, 3 il gestore chiamate è fermo</source>
        <translation>0 nothing read, 1 first reading, 2 the call handler is running, 3 the call handler has stopped</translation>
    </message>
</context>
<context>
    <name>MissedCallModel</name>
    <message>
        <source>Non servita</source>
        <translation>Not served</translation>
    </message>
    <message>
        <source>Servita da un altro interno</source>
        <translation>Served by another extension</translation>
    </message>
    <message>
        <source>Servita da questo interno</source>
        <translation>Served by this extension</translation>
    </message>
    <message>
        <source>In richiamata</source>
        <translation>Being called back</translation>
    </message>
</context>
<context>
    <name>CPauxchDlg</name>
    <message>
        <source>Codice</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Descrizione</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Costo</source>
        <translation>Price</translation>
    </message>
    <message>
        <source>Quantità</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>Totale</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>Addebiti</source>
        <translation>Charges</translation>
    </message>
    <message>
        <source>Le voci di addebito: i tasti più e meno aggiungono o tolgono una unità della voce scelta</source>
        <translation>The charge items: the plus and minus keys add or take off one unit of the chosen item</translation>
    </message>
    <message>
        <source>Aggiungi</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Aggiunge una unità, o l&apos;importo del prezzo, alla voce</source>
        <translation>Adds one unit, or the amount of the price, to the item</translation>
    </message>
    <message>
        <source>Togli</source>
        <translation>Take off</translation>
    </message>
    <message>
        <source>Toglie una unità, o l&apos;importo del prezzo, dalla voce</source>
        <translation>Takes one unit, or the amount of the price, off the item</translation>
    </message>
    <message>
        <source>&amp;Prezzo (x,xx)</source>
        <translation>&amp;Price (x,xx)</translation>
    </message>
    <message>
        <source>Prezzo (x,xx)</source>
        <translation>Price (x,xx)</translation>
    </message>
    <message>
        <source>Importo in euro delle voci a prezzo libero, con la virgola prima dei centesimi</source>
        <translation>Amount in euros of the free-price items, with a comma before the cents</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Invia gli addebiti e chiude</source>
        <translation>Sends the charges and closes</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Chiude senza addebitare</source>
        <translation>Closes without charging</translation>
    </message>
</context>
<context>
    <name>CSetAlarm</name>
    <message>
        <source>Sveglia &amp;temporanea</source>
        <translation>&amp;One-shot alarm</translation>
    </message>
    <message>
        <source>Sveglia temporanea</source>
        <translation>One-shot alarm</translation>
    </message>
    <message>
        <source>Una sola sveglia all&apos;ora indicata</source>
        <translation>One wake-up call at the time given</translation>
    </message>
    <message>
        <source>Sveglia &amp;ricorrente</source>
        <translation>&amp;Daily alarm</translation>
    </message>
    <message>
        <source>Sveglia ricorrente</source>
        <translation>Daily alarm</translation>
    </message>
    <message>
        <source>Una sveglia ogni giorno all&apos;ora indicata</source>
        <translation>A wake-up call every day at the time given</translation>
    </message>
    <message>
        <source>Ora come 7.30, 7:30 o 0730; Invio conferma</source>
        <translation>Time as 7.30, 7:30 or 0730; Enter confirms</translation>
    </message>
    <message>
        <source>&amp;Ora:</source>
        <translation>&amp;Time:</translation>
    </message>
    <message>
        <source>O&amp;ra:</source>
        <translation>T&amp;ime:</translation>
    </message>
    <message>
        <source>Ora della sveglia temporanea</source>
        <translation>Time of the one-shot alarm</translation>
    </message>
    <message>
        <source>Ora della sveglia ricorrente</source>
        <translation>Time of the daily alarm</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Salva le sveglie e chiude</source>
        <translation>Saves the alarms and closes</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Chiude senza salvare</source>
        <translation>Closes without saving</translation>
    </message>
</context>
<context>
    <name>CRoomgrpDlg</name>
    <message>
        <source>&amp;Gruppo (0-99):</source>
        <translation>&amp;Group (0-99):</translation>
    </message>
    <message>
        <source>Numero del gruppo</source>
        <translation>Group number</translation>
    </message>
    <message>
        <source>Da 0 a 99; i tasti freccia su e giù cambiano il numero</source>
        <translation>0 to 99; the up and down arrow keys change the number</translation>
    </message>
    <message>
        <source>&amp;Descrizione:</source>
        <translation>&amp;Description:</translation>
    </message>
    <message>
        <source>Descrizione del gruppo</source>
        <translation>Group description</translation>
    </message>
    <message>
        <source>Salvata per i gruppi da 1 a 32</source>
        <translation>Saved for groups 1 to 32</translation>
    </message>
    <message>
        <source>&amp;Operatore del gruppo</source>
        <translation>Group &amp;operator</translation>
    </message>
    <message>
        <source>Operatore del gruppo</source>
        <translation>Group operator</translation>
    </message>
    <message>
        <source>Parzialmente selezionato: gli interni scelti differiscono e restano come sono</source>
        <translation>Partially checked: the chosen extensions differ and stay as they are</translation>
    </message>
    <message>
        <source>Richiesto &amp;WiFi</source>
        <translation>&amp;WiFi requested</translation>
    </message>
    <message>
        <source>Richiesto WiFi</source>
        <translation>WiFi requested</translation>
    </message>
    <message>
        <source>Crea un account WiFi per ogni camera sul piano scelto</source>
        <translation>Creates a WiFi account for every room on the chosen plan</translation>
    </message>
    <message>
        <source>Piani WiFi</source>
        <translation>WiFi plans</translation>
    </message>
    <message>
        <source>Prezzo e nome di ogni piano del gateway</source>
        <translation>Price and name of every plan of the gateway</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CPqueueDlg</name>
    <message>
        <source>Invio o doppio clic risponde alla chiamata in coda</source>
        <translation>Enter or a double click answers the queued call</translation>
    </message>
    <message>
        <source>Mostra le chiamate esterne in coda</source>
        <translation>Shows the queued external calls</translation>
    </message>
    <message>
        <source>Mostra le chiamate interne in coda</source>
        <translation>Shows the queued internal calls</translation>
    </message>
    <message>
        <source>Ridimensiona</source>
        <translation>Resize</translation>
    </message>
</context>
<context>
    <name>CPmsgsDlg</name>
    <message>
        <source>Canc elimina il messaggio selezionato; un clic sull&apos;intestazione ordina la colonna</source>
        <translation>Delete removes the selected message; a click on a header sorts by that column</translation>
    </message>
    <message>
        <source>Stampa...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>Stampa l&apos;elenco dei messaggi</source>
        <translation>Prints the list of messages</translation>
    </message>
    <message>
        <source>Invia nuovo...</source>
        <translation>Send new...</translation>
    </message>
    <message>
        <source>Apre la finestra di invio di un nuovo messaggio</source>
        <translation>Opens the window that sends a new message</translation>
    </message>
</context>
<context>
    <name>CSendMsg</name>
    <message>
        <source>Invia nuovo messaggio</source>
        <translation>Send new message</translation>
    </message>
    <message>
        <source>messaggio a interno</source>
        <translation>message to an extension</translation>
    </message>
    <message>
        <source>messaggio a numero (SMS)</source>
        <translation>message to a number (SMS)</translation>
    </message>
    <message>
        <source>messaggio ad elenco (SMS)</source>
        <translation>message to a list (SMS)</translation>
    </message>
    <message>
        <source>messaggio ad area (SMS)</source>
        <translation>message to an area (SMS)</translation>
    </message>
    <message>
        <source>Interno</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>Numero</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>File elenco destinatari</source>
        <translation>Recipient list file</translation>
    </message>
    <message>
        <source>Sfoglia...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>Messaggio</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>&amp;Messaggio:</source>
        <translation>&amp;Message:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>File di testo (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
</context>
<context>
    <name>CPgrpDlg</name>
    <message>
        <source>Check out</source>
        <translation>Check out</translation>
    </message>
    <message>
        <source>Imposta sveglia</source>
        <translation>Set wake-up call</translation>
    </message>
    <message>
        <source>Addebiti</source>
        <translation>Charges</translation>
    </message>
    <message>
        <source>Menu gruppo</source>
        <translation>Group menu</translation>
    </message>
    <message>
        <source>Gestione gruppi</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>Gruppi</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>Un gruppo per riga con descrizione e appartenenti; il tasto menu o Maiusc+F10 apre il menu del gruppo</source>
        <translation>One group per row with its description and members; the menu key or Shift+F10 opens the group menu</translation>
    </message>
    <message>
        <source>Chiudi</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>GroupTableModel</name>
    <message>
        <source>Gruppo</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>Descrizione</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Appartenenti</source>
        <translation>Members</translation>
    </message>
</context>
<context>
    <name>CPaletteDlg</name>
    <message>
        <source>Casella vocale</source>
        <translation>Voice mailbox</translation>
    </message>
    <message>
        <source>Ripetizione ultimo numero</source>
        <translation>Redial last number</translation>
    </message>
    <message>
        <source>Abilita invio identità su interno</source>
        <translation>Send caller identity to extensions</translation>
    </message>
    <message>
        <source>Maschera invio identità su interno</source>
        <translation>Mask caller identity to extensions</translation>
    </message>
    <message>
        <source>Accoda chiamata</source>
        <translation>Queue the call</translation>
    </message>
    <message>
        <source>Configura barra servizi</source>
        <translation>Configure service bar</translation>
    </message>
    <message>
        <source>Barra servizi</source>
        <translation>Service bar</translation>
    </message>
    <message>
        <source>Pulsanti dei servizi del centralino</source>
        <translation>Buttons of the PBX services</translation>
    </message>
    <message>
        <source>Apre la configurazione della barra</source>
        <translation>Opens the bar's configuration</translation>
    </message>
    <message>
        <source>Chiede il servizio al centralino</source>
        <translation>Asks the PBX for the service</translation>
    </message>
</context>
<context>
    <name>CSetupbarDlg</name>
    <message>
        <source>Configura barra servizi</source>
        <translation>Configure service bar</translation>
    </message>
    <message>
        <source>Mostra il pulsante nella barra servizi</source>
        <translation>Shows the button in the service bar</translation>
    </message>
    <message>
        <source>Numero di colonne della barra:</source>
        <translation>Number of columns of the bar:</translation>
    </message>
    <message>
        <source>Da 1 a 6 pulsanti per riga</source>
        <translation>1 to 6 buttons per row</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CParametersDlg</name>
    <message>
        <source>Impostazioni di %1</source>
        <translation>%1 settings</translation>
    </message>
    <message>
        <source>Tariffazione su base scatto</source>
        <translation>Charging by pulses</translation>
    </message>
    <message>
        <source>Abilita</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>Abilita tariffazione su base scatto</source>
        <translation>Enable charging by pulses</translation>
    </message>
    <message>
        <source>Costo unitario in Euro (X,XXXX)</source>
        <translation>Unit cost in euro (X.XXXX)</translation>
    </message>
    <message>
        <source>Costo unitario, euro</source>
        <translation>Unit cost, euro</translation>
    </message>
    <message>
        <source>Una cifra da 0 a 9</source>
        <translation>One digit from 0 to 9</translation>
    </message>
    <message>
        <source>Costo unitario, decimali</source>
        <translation>Unit cost, decimals</translation>
    </message>
    <message>
        <source>Fino a quattro cifre</source>
        <translation>Up to four digits</translation>
    </message>
    <message>
        <source>Tariffazione su base tempo</source>
        <translation>Charging by time</translation>
    </message>
    <message>
        <source>Abilita tariffazione su base tempo</source>
        <translation>Enable charging by time</translation>
    </message>
    <message>
        <source>Tabella</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>Sfoglia...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>Per chiamate uscenti</source>
        <translation>For outgoing calls</translation>
    </message>
    <message>
        <source>Per chiamate entranti</source>
        <translation>For incoming calls</translation>
    </message>
    <message>
        <source>Percentuale di ricarico</source>
        <translation>Markup percentage</translation>
    </message>
    <message>
        <source>Mascheratura numeri di telefono</source>
        <translation>Phone number masking</translation>
    </message>
    <message>
        <source>Come ricevuta dal sistema</source>
        <translation>As received from the system</translation>
    </message>
    <message>
        <source>Almeno</source>
        <translation>At least</translation>
    </message>
    <message>
        <source>cifre</source>
        <translation>digits</translation>
    </message>
    <message>
        <source>Almeno N cifre</source>
        <translation>At least N digits</translation>
    </message>
    <message>
        <source>Comunicazione tramite Named Pipe</source>
        <translation>Communication through Named Pipe</translation>
    </message>
    <message>
        <source>Abilita comunicazione tramite Named Pipe</source>
        <translation>Enable communication through Named Pipe</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>Log della Named Pipe</source>
        <translation>Named Pipe log</translation>
    </message>
    <message>
        <source>Nome della Named Pipe</source>
        <translation>Named Pipe name</translation>
    </message>
    <message>
        <source>Gestore chiamate perse</source>
        <translation>Missed-call manager</translation>
    </message>
    <message>
        <source>Abilita gestore chiamate perse</source>
        <translation>Enable the missed-call manager</translation>
    </message>
    <message>
        <source>Indirizzo IP:</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>Indirizzo IP del gestore chiamate perse</source>
        <translation>IP address of the missed-call manager</translation>
    </message>
    <message>
        <source>Porta:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Vuota, o da 1 a 65535</source>
        <translation>Empty, or from 1 to 65535</translation>
    </message>
    <message>
        <source>Utente:</source>
        <translation>User:</translation>
    </message>
    <message>
        <source>Pwd:</source>
        <translation>Pwd:</translation>
    </message>
    <message>
        <source>Schema:</source>
        <translation>Schema:</translation>
    </message>
    <message>
        <source>Servizio WiFi</source>
        <translation>WiFi service</translation>
    </message>
    <message>
        <source>Nessuno</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Via LAN</source>
        <translation>Via LAN</translation>
    </message>
    <message>
        <source>Via WAN</source>
        <translation>Via WAN</translation>
    </message>
    <message>
        <source>Indirizzo IP del servizio WiFi</source>
        <translation>IP address of the WiFi service</translation>
    </message>
    <message>
        <source>Password del servizio WiFi</source>
        <translation>WiFi service password</translation>
    </message>
    <message>
        <source>Password del gestore chiamate perse</source>
        <translation>Missed-call manager password</translation>
    </message>
    <message>
        <source>Protocollo zycall</source>
        <translation>zycall protocol</translation>
    </message>
    <message>
        <source>Registra</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>De-registra</source>
        <translation>Unregister</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
